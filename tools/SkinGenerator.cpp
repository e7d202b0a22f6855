// orvisto-artwork: draws the shipped skins and the splash pictures. Its output is committed under
// data/, so the program never needs this tool; run it again only when the artwork changes.
//
// CMake (top-level CMakeLists.txt, after orvisto_core is defined):
//
//     option(ORVISTO_ARTWORK "Build the artwork generator orvisto-artwork" OFF)
//     if(ORVISTO_ARTWORK)
//         add_executable(orvisto-artwork ${CMAKE_SOURCE_DIR}/tools/SkinGenerator.cpp)
//         target_link_libraries(orvisto-artwork PRIVATE orvisto_core Qt6::Gui)
//     endif()
//
// Usage: orvisto-artwork [--preview FOLDER] [DATA_FOLDER]
//   writes DATA_FOLDER/skins/default.bmp, DATA_FOLDER/skins/graphite.bmp and
//   DATA_FOLDER/splash/startup.bmp, about-mask.bmp, caption.bmp (DATA_FOLDER defaults to "data");
//   with --preview, also PNG copies scaled 3x and the splash as it looks in both modes.

#include "settings/Skins.h"

#include <QConicalGradient>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvisto {
namespace {

// ---- Themes ----------------------------------------------------------------------------------

struct TTheme {
    // Becomes the file name as well: main saves the skin as skins/NAME.bmp and puts the same name
    // into the preview files, so two themes must not share one.
    QString name;
    bool shaded;    // gradients and highlights; a flat theme fills plainly
    QColor toolbar; // background of every toolbar cell and of the unused space
    // ToolbarCell blends from hoverTop to hoverBottom whether or not the theme is shaded, so a
    // flat theme that wants an even look needs two close colours here.
    QColor hoverTop, hoverBottom, hoverBorder;
    QColor pressedFill, pressedShadow, pressedBorder;
    // GlyphCell fills the cell with this colour before it lays the glyph on top, so the soft edges
    // of a glyph are blended towards it. It should stay close to the surface the glyphs are
    // finally shown on.
    QColor glyphKey; // background of the button pictures and small buttons
    QColor ink;      // outlines of the toolbar icons
    QColor glyphInk; // outlines of the button pictures (they sit on the system's buttons)
    QColor paper, paperLine;
    QColor blue, green, red, yellow, orange, grey, brown, violet;
    QColor discRim, discHub;
    // MarkCell indexes both arrays with int(mark), so their order has to follow the numeric values
    // of TMark. Reordering the enum without these lists would give the marks each other's colours.
    QColor markBack[4]; // row, lent, owner, new
    QColor markInk[4];
};

// The light theme. The struct has no default values, so a theme function has to assign each field:
// a forgotten colour would be an invalid QColor and a forgotten shaded flag would be
// indeterminate.
TTheme DefaultTheme() {
    TTheme t;
    t.name = QStringLiteral("default");
    t.shaded = true;
    t.toolbar = QColor(236, 238, 241);
    t.hoverTop = QColor(255, 255, 255);
    t.hoverBottom = QColor(214, 229, 247);
    t.hoverBorder = QColor(122, 160, 206);
    t.pressedFill = QColor(196, 214, 236);
    t.pressedShadow = QColor(120, 140, 168);
    t.pressedBorder = QColor(90, 122, 165);
    t.glyphKey = QColor(240, 240, 240);
    t.ink = QColor(58, 64, 76);
    t.glyphInk = QColor(58, 64, 76);
    t.paper = QColor(255, 255, 255);
    t.paperLine = QColor(150, 162, 180);
    t.blue = QColor(52, 120, 206);
    t.green = QColor(46, 160, 67);
    t.red = QColor(214, 52, 52);
    t.yellow = QColor(246, 196, 62);
    t.orange = QColor(240, 128, 30);
    t.grey = QColor(150, 156, 166);
    t.brown = QColor(160, 100, 56);
    t.violet = QColor(138, 76, 176);
    t.discRim = QColor(92, 100, 116);
    t.discHub = QColor(246, 247, 250);
    t.markBack[0] = QColor(255, 244, 190);
    t.markBack[1] = QColor(255, 224, 196);
    t.markBack[2] = QColor(214, 228, 252);
    t.markBack[3] = QColor(218, 244, 208);
    t.markInk[0] = QColor(34, 140, 60);
    t.markInk[1] = QColor(222, 106, 20);
    t.markInk[2] = QColor(44, 96, 178);
    t.markInk[3] = QColor(204, 40, 40);
    return t;
}

// The dark theme, drawn flat. Its toolbar colour has a lightness of about 56, below the limit of
// 128 in Disabled, which therefore picks the darker band of greys for icons that are out of use.
TTheme GraphiteTheme() {
    TTheme t;
    t.name = QStringLiteral("graphite");
    t.shaded = false;
    t.toolbar = QColor(52, 55, 61);
    t.hoverTop = QColor(78, 84, 94);
    t.hoverBottom = QColor(70, 75, 84);
    t.hoverBorder = QColor(120, 130, 146);
    t.pressedFill = QColor(34, 36, 40);
    t.pressedShadow = QColor(18, 19, 22);
    t.pressedBorder = QColor(96, 104, 118);
    t.glyphKey = QColor(240, 240, 240);
    t.ink = QColor(226, 230, 236);
    // Much darker than ink, because the button glyphs lie on the light glyphKey while the toolbar
    // icons lie on the dark toolbar colour. One shared ink would vanish on one of the two.
    t.glyphInk = QColor(64, 68, 76);
    t.paper = QColor(86, 92, 102);
    t.paperLine = QColor(170, 178, 190);
    t.blue = QColor(86, 170, 255);
    t.green = QColor(110, 214, 120);
    t.red = QColor(255, 96, 96);
    t.yellow = QColor(255, 206, 84);
    t.orange = QColor(255, 150, 60);
    t.grey = QColor(150, 158, 170);
    t.brown = QColor(196, 140, 96);
    t.violet = QColor(190, 140, 240);
    t.discRim = QColor(200, 206, 216);
    t.discHub = QColor(64, 68, 76);
    t.markBack[0] = QColor(70, 78, 92);
    t.markBack[1] = QColor(104, 74, 52);
    t.markBack[2] = QColor(52, 76, 104);
    t.markBack[3] = QColor(56, 96, 62);
    t.markInk[0] = QColor(120, 230, 160);
    t.markInk[1] = QColor(255, 170, 90);
    t.markInk[2] = QColor(140, 196, 255);
    t.markInk[3] = QColor(255, 226, 96);
    return t;
}

// ---- Drawing helpers -------------------------------------------------------------------------

// The ink of the current picture: toolbar icons and button glyphs differ on the dark theme.
struct TInk {
    // A reference, not a copy, so the theme has to outlive the TInk. The callers build a TInk just
    // for the drawing call or keep it beside a theme that they were passed themselves.
    const TTheme& t;
    QColor ink;
};

// Shaded themes get a vertical gradient from a lighter to a slightly darker tone of the base
// colour; flat themes get the base colour and ignore r. The gradient is tied to r in the painter's
// coordinates, so r must be the bounds of the shape being filled. For a blue with an HSV value of
// 206, darker(108) gives about 191 at the bottom edge.
QBrush Fill(const TTheme& t, const QColor& base, const QRectF& r) {
    if (!t.shaded) return QBrush(base);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(108));
    return QBrush(g);
}

// Many shapes drawn with this pen use coordinates ending in .5. A one-pixel line centred on x =
// 5.5 covers 5.0 to 6.0, exactly one pixel column; on a whole number antialiasing would smear it
// over two.
QPen Outline(const QColor& c, qreal w = 1.0) {
    QPen pen(c, w);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Clears a round hole so that an overlaid badge stands apart from the picture beneath it.
void Knockout(QPainter& p, QPointF c, qreal r) {
    // Saving and restoring keeps the Clear mode, pen and brush from leaking into the caller, whose
    // next shape would otherwise erase instead of paint.
    p.save();
    // Clear sets the covered pixels to full transparency whatever the brush colour is. The target
    // therefore needs an alpha channel and should be a separate layer: on a cell that already has
    // its background, the hole would go through the background too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, r, r);
    p.restore();
}

// Clears the inside of the path and half the pen width beyond its edge, so w = 2.6 leaves a margin
// of 1.3 pixels around the shape. Call it before drawing the shape itself, or the shape is erased
// as well.
void KnockoutPath(QPainter& p, const QPainterPath& path, qreal w) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.restore();
}

// The cleared hole is 1.2 larger than the badge. With r = 5.2 the hole reaches 6.4 and the outline
// 5.7, which leaves a gap of 0.7 pixels. The white arms are 5.2 - 2.2 = 3.0 long, and their round
// caps take them to 4.0, still inside the disc.
void PlusBadge(QPainter& p, const TInk& k, QPointF c, qreal r = 5.0) {
    Knockout(p, c, r + 1.2);
    p.setPen(Outline(k.t.green.darker(140)));
    p.setBrush(Fill(k.t, k.t.green, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)));
    p.drawEllipse(c, r, r);
    p.setPen(Outline(Qt::white, 2.0));
    const qreal a = r - 2.2;
    p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
}

// Built like PlusBadge, but with a larger inset because the arms run diagonally. With r = 5.2, a
// is 2.6, so an arm ends about 3.7 from the centre and its round cap reaches about 4.6, short of
// the rim.
void CrossBadge(QPainter& p, const TInk& k, QPointF c, qreal r = 5.0) {
    Knockout(p, c, r + 1.2);
    p.setPen(Outline(k.t.red.darker(140)));
    p.setBrush(Fill(k.t, k.t.red, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)));
    p.drawEllipse(c, r, r);
    p.setPen(Outline(Qt::white, 1.8));
    const qreal a = r - 2.6;
    p.drawLine(QPointF(c.x() - a, c.y() - a), QPointF(c.x() + a, c.y() + a));
    p.drawLine(QPointF(c.x() - a, c.y() + a), QPointF(c.x() + a, c.y() - a));
}

// A compact disc: rim, shimmering surface, clear inner ring and the hole.
void Disc(QPainter& p, const TInk& k, QPointF c, qreal r) {
    // Disc ends by clearing its hole, so it has to be drawn on a transparent layer, and anything
    // meant to lie over it must be drawn afterwards.
    const TTheme& t = k.t;
    QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    if (t.shaded) {
        // The first and last stops carry the same colour. A conical gradient runs once round the
        // centre, and different end colours would meet in a hard radial seam at 30 degrees.
        QConicalGradient g(c, 30);
        g.setColorAt(0.00, QColor(160, 196, 246));
        g.setColorAt(0.17, QColor(226, 172, 236));
        g.setColorAt(0.33, QColor(244, 228, 150));
        g.setColorAt(0.50, QColor(156, 222, 196));
        g.setColorAt(0.67, QColor(176, 184, 246));
        g.setColorAt(0.83, QColor(246, 184, 168));
        g.setColorAt(1.00, QColor(160, 196, 246));
        p.setBrush(g);
    } else {
        p.setBrush(QColor(122, 130, 144));
    }
    p.setPen(Outline(t.shaded ? t.discRim : t.ink));
    p.drawEllipse(box);
    if (!t.shaded) {
        // A flat sheen: two light arcs.
        p.setPen(Outline(QColor(200, 208, 220), 1.2));
        p.setBrush(Qt::NoBrush);
        const qreal s = r * 0.62;
        // QPainter counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // The two arcs run from 100 to 160 and from 280 to 340 degrees, so they face each other
        // across the hub.
        p.drawArc(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), 100 * 16, 60 * 16);
        p.drawArc(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), 280 * 16, 60 * 16);
    }
    // The lower limit keeps the hub visible on small discs. A toolbar disc with r = 9 gets 3.24,
    // while the disc in the lent mark with r = 5.5 would get 1.98 and is raised to 2.5.
    const qreal hub = std::max(2.5, r * 0.36);
    p.setPen(Outline(t.shaded ? t.discRim.darker(110) : t.ink, 1.0));
    p.setBrush(t.discHub);
    p.drawEllipse(c, hub, hub);
    // The hole comes last because it has to pierce both the surface and the hub just painted over
    // it. It is never smaller than radius 1: r = 9 gives 1.26, r = 5.5 would give 0.77 and is
    // raised.
    Knockout(p, c, std::max(1.0, r * 0.14));
}

// A sheet of paper with a folded top-right corner.
QPainterPath PagePath(const QRectF& r, qreal fold) {
    // The outline skips the folded corner and runs diagonally across it; Page then paints the flap
    // as a triangle on the inner side of that diagonal.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

// Draws the sheet, its flap and up to the given number of text lines. A negative lineFrom starts
// them 3 below the fold; a value of zero or more is taken as the y coordinate of the first line.
void Page(QPainter& p, const TInk& k, const QRectF& r, qreal fold, int lines, qreal lineFrom = -1) {
    const TTheme& t = k.t;
    p.setPen(Outline(k.ink));
    p.setBrush(t.shaded ? Fill(t, t.paper, r) : QBrush(t.paper));
    p.drawPath(PagePath(r, fold));
    // The path stays open on purpose of its shape: filling closes it implicitly, while the pen
    // draws just the two inner edges. The diagonal is already there from the outline of the page.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(t.shaded ? QColor(214, 220, 230) : t.paper.lighter(130));
    p.drawPath(corner);
    p.setPen(Outline(t.paperLine, 1.0));
    const qreal y0 = lineFrom >= 0 ? lineFrom : r.top() + fold + 3;
    for (int i = 0; i < lines; ++i) {
        const qreal y = y0 + 3 * i;
        // Drops lines that would come closer than 2 to the bottom edge, so the count is an upper
        // limit. For the sheet in IconNewBase the lines fall on 10.5, 13.5, 16.5 and 19.5; the
        // fifth, at 22.5, lies beyond the limit of 19.5 and is left out.
        if (y > r.bottom() - 2) break;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3 - (i % 2) * 2, y));
    }
}

// A pencil from the tip (bottom-left) to the end (top-right).
void Pencil(QPainter& p, const TInk& k, QPointF tip, qreal length, qreal width) {
    // The pencil is drawn lying along the x axis with its tip at the origin. Moving first and
    // turning second makes it turn about the tip. With a tip at (10, 24.5) and a length of 17, the
    // far end lands near (22, 12.5).
    const TTheme& t = k.t;
    p.save();
    p.translate(tip);
    p.rotate(-45);
    QPainterPath body;
    body.addRect(QRectF(width * 1.3, -width / 2, length - width * 1.3, width));
    // Body and point are joined into one path so that the margin is cleared once, before either is
    // painted. Clearing around the point separately, after the body was drawn, would bite into the
    // body.
    QPainterPath all = body;
    QPainterPath point;
    point.moveTo(0, 0);
    point.lineTo(width * 1.3, -width / 2);
    point.lineTo(width * 1.3, width / 2);
    point.closeSubpath();
    all.addPath(point);
    KnockoutPath(p, all, 2.6);
    p.setPen(Outline(k.ink));
    p.setBrush(t.yellow);
    p.drawPath(body);
    p.setBrush(QColor(240, 208, 160));
    p.drawPath(point);
    p.setBrush(t.red);
    // The red end overpaints the last stretch of the body, so it has to follow it.
    p.drawRect(QRectF(length - width * 0.9, -width / 2, width * 0.9, width));
    p.setPen(Qt::NoPen);
    p.setBrush(k.ink);
    p.drawEllipse(QPointF(width * 0.35, 0), 0.8, 0.8);
    p.restore();
}

// A thick arrow from a to b with a triangular head.
void Arrow(QPainter& p, const TInk& k, QPointF a, QPointF b, qreal shaft, qreal head, const QColor& colour) {
    // The points a and b must differ, since the direction is divided by their distance. The vector
    // u points along the arrow and n across it. For a = (10.5, 19), b = (25, 19), a shaft of 4 and
    // a head of 6.5, the neck is at x = 18.5, the shaft spans y 17 to 21 and the head 13.8 to
    // 24.2.
    const qreal dx = b.x() - a.x(), dy = b.y() - a.y();
    const qreal len = std::hypot(dx, dy);
    const qreal ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    const QPointF neck(b.x() - ux * head, b.y() - uy * head);
    QPainterPath path;
    path.moveTo(a.x() + nx * shaft / 2, a.y() + ny * shaft / 2);
    path.lineTo(neck.x() + nx * shaft / 2, neck.y() + ny * shaft / 2);
    path.lineTo(neck.x() + nx * head * 0.8, neck.y() + ny * head * 0.8);
    path.lineTo(b);
    path.lineTo(neck.x() - nx * head * 0.8, neck.y() - ny * head * 0.8);
    path.lineTo(neck.x() - nx * shaft / 2, neck.y() - ny * shaft / 2);
    path.lineTo(a.x() - nx * shaft / 2, a.y() - ny * shaft / 2);
    path.closeSubpath();
    // Clears a margin of 1.2 around the arrow, so it too belongs on a transparent layer and after
    // the picture it overlaps.
    KnockoutPath(p, path, 2.4);
    p.setPen(Outline(colour.darker(150)));
    p.setBrush(Fill(k.t, colour, path.boundingRect()));
    p.drawPath(path);
}

void Person(QPainter& p, const TInk& k, QPointF head, qreal scale, const QColor& colour) {
    // The sizes grow with scale from the centre of the head. With scale 1.1 and a head at (10,
    // 10.5), the head has radius 3.52, the shoulders begin at y = 14.9 and the figure ends at
    // about 24.25. The outline keeps its width of one pixel at any scale.
    const qreal hr = 3.2 * scale;
    QPainterPath body;
    const QRectF shoulders(head.x() - 6.5 * scale, head.y() + hr + 0.8 * scale, 13 * scale, 13 * scale);
    body.moveTo(shoulders.left(), shoulders.top() + 6.5 * scale);
    // Starts at the left end of the circle and sweeps clockwise over the top to the right end,
    // since negative angles run clockwise. The moveTo above is the same left point, so no stray
    // line joins them.
    body.arcTo(shoulders, 180, -180);
    body.lineTo(shoulders.right(), shoulders.top() + 8.5 * scale);
    body.lineTo(shoulders.left(), shoulders.top() + 8.5 * scale);
    body.closeSubpath();
    p.setPen(Outline(colour.darker(160)));
    p.setBrush(Fill(k.t, colour, shoulders));
    p.drawPath(body);
    p.setBrush(Fill(k.t, colour.lighter(112), QRectF(head.x() - hr, head.y() - hr, 2 * hr, 2 * hr)));
    p.drawEllipse(head, hr, hr);
}

// ---- Toolbar icons (27 x 27, drawn inside 2..24 so a pressed picture can move one pixel) -------

void IconNewBase(QPainter& p, const TInk& k) {
    Page(p, k, QRectF(5.5, 2.5, 14, 19), 5, 5);
    // The badge must follow the page, because its cleared ring cuts into what is already there.
    // The other icons with a badge, pencil or arrow keep the same order.
    PlusBadge(p, k, QPointF(18.5, 18.5), 5.2);
}

void IconOpen(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    QPainterPath back;
    // The folder is painted from back to front: rear wall, sheet, front flap. The flap covers the
    // sheet from y = 12.5 down, so just a strip of 2 pixels remains visible. Flap and rear wall
    // share their bottom edge, while the flap's top edge is shifted 4 to the right, which makes
    // the folder look open.
    back.moveTo(3.5, 6.5);
    back.lineTo(9.5, 6.5);
    back.lineTo(11.5, 8.5);
    back.lineTo(20.5, 8.5);
    back.lineTo(20.5, 20.5);
    back.lineTo(3.5, 20.5);
    back.closeSubpath();
    p.setPen(Outline(t.yellow.darker(190)));
    p.setBrush(Fill(t, t.yellow.darker(118), back.boundingRect()));
    p.drawPath(back);
    // A sheet peeking out.
    p.setPen(Outline(t.paperLine));
    p.setBrush(t.paper);
    p.drawRect(QRectF(6.5, 10.5, 12, 7));
    QPainterPath front;
    front.moveTo(7.5, 12.5);
    front.lineTo(24.5, 12.5);
    front.lineTo(20.5, 20.5);
    front.lineTo(3.5, 20.5);
    front.closeSubpath();
    p.setPen(Outline(t.yellow.darker(190)));
    p.setBrush(Fill(t, t.yellow, front.boundingRect()));
    p.drawPath(front);
}

void IconSaveAs(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    QPainterPath body;
    body.moveTo(3.5, 3.5);
    body.lineTo(18.5, 3.5);
    body.lineTo(21.5, 6.5);
    body.lineTo(21.5, 21.5);
    body.lineTo(3.5, 21.5);
    body.closeSubpath();
    p.setPen(Outline(t.blue.darker(170)));
    p.setBrush(Fill(t, t.blue, body.boundingRect()));
    p.drawPath(body);
    // Shutter with its slot.
    p.setBrush(t.shaded ? QColor(214, 220, 228) : QColor(190, 198, 210));
    p.drawRect(QRectF(7.5, 3.5, 10, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(t.blue.darker(150));
    p.drawRect(QRectF(13, 4.5, 2.5, 4));
    // Label.
    p.setPen(Outline(t.blue.darker(170)));
    p.setBrush(t.shaded ? QColor(255, 255, 255) : QColor(228, 232, 238));
    p.drawRect(QRectF(6.5, 13.5, 12, 8));
    p.setPen(Outline(t.shaded ? t.paperLine : QColor(120, 128, 140)));
    p.drawLine(QPointF(8.5, 16.5), QPointF(16.5, 16.5));
    p.drawLine(QPointF(8.5, 18.5), QPointF(14.5, 18.5));
    // Drawn last, so that the pencil's cleared margin separates it from both the body and the
    // label.
    Pencil(p, k, QPointF(14.5, 24.0), 13, 3.6);
}

void IconPassword(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(t.shaded ? QColor(128, 134, 146) : t.grey, 2.6));
    // The shackle goes first because its legs end at y = 12, half a pixel inside the body that
    // starts at 11.5. The body then hides their ends.
    QPainterPath shackle;
    shackle.moveTo(8.5, 12);
    shackle.lineTo(8.5, 8.5);
    shackle.arcTo(QRectF(8.5, 3.5, 10, 10), 180, -180);
    shackle.lineTo(18.5, 12);
    p.drawPath(shackle);
    const QRectF body(5.5, 11.5, 16, 12);
    p.setPen(Outline(t.yellow.darker(180)));
    p.setBrush(Fill(t, t.yellow, body));
    p.drawRoundedRect(body, 2, 2);
    p.setPen(Qt::NoPen);
    // On the flat theme the keyhole takes the toolbar colour. It is painted rather than cleared,
    // so it keeps that colour over the hover and pressed backgrounds as well.
    p.setBrush(t.shaded ? QColor(80, 60, 20) : t.toolbar);
    p.drawEllipse(QPointF(13.5, 16.2), 1.9, 1.9);
    p.drawRect(QRectF(12.6, 16.5, 1.8, 4.2));
}

void Printer(QPainter& p, const TInk& k, qreal s, QPointF o) {
    // One drawing serves the toolbar icon and the smaller button picture. Positions are given on a
    // grid that reaches 22 units, scaled by s and moved by o: IconPrint ends at 1.5 + 22 = 23.5,
    // GlyphPrint at 0.8 + 22 * 0.78 = 17.96. The pen widths are not scaled, so outlines stay one
    // pixel wide in both.
    const TTheme& t = k.t;
    auto R = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(o.x() + x * s, o.y() + y * s, w * s, h * s);
    };
    // Paper feeding in at the back.
    p.setPen(Outline(t.paperLine));
    p.setBrush(t.shaded ? QColor(255, 255, 255) : QColor(236, 238, 242));
    p.drawRect(R(6, 2, 12, 8));
    // Body.
    const QRectF body = R(2, 9, 20, 9);
    p.setPen(Outline(k.ink));
    p.setBrush(Fill(t, t.shaded ? QColor(178, 184, 194) : t.grey, body));
    p.drawRoundedRect(body, 2 * s, 2 * s);
    // Printed sheet coming out.
    p.setPen(Outline(t.paperLine));
    p.setBrush(t.shaded ? QColor(255, 255, 255) : QColor(236, 238, 242));
    p.drawRect(R(6, 15, 12, 7));
    p.setPen(Outline(t.blue, 1.0));
    p.drawLine(QPointF(o.x() + 8 * s, o.y() + 18 * s), QPointF(o.x() + 16 * s, o.y() + 18 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(t.green);
    p.drawEllipse(QPointF(o.x() + 18.5 * s, o.y() + 12 * s), 1.1 * s, 1.1 * s);
}

void IconPrint(QPainter& p, const TInk& k) {
    Printer(p, k, 1.0, QPointF(1.5, 1.5));
}

void IconAddRec(QPainter& p, const TInk& k) {
    // Adding, editing and deleting use the same disc in the same place and differ in the badge or
    // pencil alone. Keep the three discs equal so the icons read as a family.
    Disc(p, k, QPointF(11.5, 11.5), 9);
    PlusBadge(p, k, QPointF(18.5, 18.5), 5.2);
}

void IconEditRec(QPainter& p, const TInk& k) {
    Disc(p, k, QPointF(11.5, 11.5), 9);
    Pencil(p, k, QPointF(10.0, 24.5), 17, 4.0);
}

void IconDelRec(QPainter& p, const TInk& k) {
    Disc(p, k, QPointF(11.5, 11.5), 9);
    CrossBadge(p, k, QPointF(18.5, 18.5), 5.2);
}

void IconCloneRec(QPainter& p, const TInk& k) {
    Disc(p, k, QPointF(9.5, 9.5), 7.5);
    // Separates the copy from the disc behind it. The hole is 1.3 larger than the copy's radius of
    // 7.5, which leaves a gap of 0.8 beyond the outline.
    Knockout(p, QPointF(16.5, 16.5), 8.8);
    Disc(p, k, QPointF(16.5, 16.5), 7.5);
}

void IconDebt(QPainter& p, const TInk& k) {
    Disc(p, k, QPointF(10.5, 11.5), 8.5);
    // The arrow leaves the disc to the right, like the one in the lent mark. IconReturn points the
    // other way, and the direction is what tells the two apart besides the colour.
    Arrow(p, k, QPointF(10.5, 19.0), QPointF(25.0, 19.0), 4.0, 6.5, k.t.orange);
}

void IconReturn(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    Disc(p, k, QPointF(12.5, 10.5), 8.0);
    // A U-turn arrow: down the right side and back to the left.
    QPainterPath curve;
    curve.moveTo(22.5, 11.0);
    curve.lineTo(22.5, 15.5);
    // The ellipse has its centre at (18, 15.5), so angle 0 is exactly the end of the line before
    // it, (22.5, 15.5). The quarter turn clockwise ends at the bottom, (18, 21), where the last
    // line continues to the left.
    curve.arcTo(QRectF(13.5, 10.0, 9, 11), 0, -90);
    curve.lineTo(12.0, 21.0);
    // The stroker turns the centre line into an area 3.6 wide. Only an area can be joined with the
    // head and given a single outline and gradient.
    QPainterPathStroker stroker;
    stroker.setWidth(3.6);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath arrow = stroker.createStroke(curve);
    QPainterPath head;
    head.moveTo(5.5, 21.0);
    head.lineTo(12.5, 15.5);
    head.lineTo(12.5, 25.0);
    head.closeSubpath();
    // The shaft ends at x = 12.0 and the base of the head lies at 12.5, so they overlap by half a
    // pixel and merge. Without the union the outline would run across the arrow where shaft and
    // head meet.
    arrow = arrow.united(head).simplified();
    KnockoutPath(p, arrow, 2.4);
    p.setPen(Outline(t.green.darker(150)));
    p.setBrush(Fill(t, t.green, arrow.boundingRect()));
    p.drawPath(arrow);
}

void IconFilter(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    // The outline runs from the wide rim down to a spout that is cut off at a slant. The light
    // line added afterwards lies 2 below the rim as a highlight.
    QPainterPath funnel;
    funnel.moveTo(3.5, 4.5);
    funnel.lineTo(22.5, 4.5);
    funnel.lineTo(15.0, 13.5);
    funnel.lineTo(15.0, 21.5);
    funnel.lineTo(11.0, 23.5);
    funnel.lineTo(11.0, 13.5);
    funnel.closeSubpath();
    p.setPen(Outline(t.blue.darker(170)));
    p.setBrush(Fill(t, t.blue, funnel.boundingRect()));
    p.drawPath(funnel);
    p.setPen(Outline(t.shaded ? QColor(255, 255, 255, 170) : t.blue.lighter(150), 1.0));
    p.drawLine(QPointF(6.5, 6.5), QPointF(19.5, 6.5));
}

void IconLog(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    const QRectF book(5.5, 3.5, 15, 19);
    p.setPen(Outline(k.ink));
    p.setBrush(t.shaded ? Fill(t, t.paper, book) : QBrush(t.paper));
    p.drawRect(book);
    p.setPen(Outline(t.paperLine));
    // Every second line is 3 shorter, which looks like text. Lines that run under the clock need
    // no special care: the hole for the clock erases them there.
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(9.5, 7.5 + 3 * i), QPointF(18.0 - (i % 2) * 3, 7.5 + 3 * i));
    // Spiral rings down the left edge.
    p.setPen(Outline(k.ink, 1.2));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(3.5, 5.5 + 4 * i), QPointF(7.5, 5.5 + 4 * i));
    // A clock: the log records when things happened.
    const QPointF c(19.0, 19.0);
    // The hole is 1.2 larger than the clock face and has to be cleared after the sheet and the
    // rings, but before the face is drawn.
    Knockout(p, c, 6.2);
    p.setPen(Outline(t.shaded ? t.blue.darker(160) : t.ink));
    p.setBrush(t.shaded ? QBrush(QColor(255, 255, 255)) : QBrush(t.blue.darker(190)));
    p.drawEllipse(c, 5.0, 5.0);
    p.setPen(Outline(t.shaded ? t.blue.darker(160) : t.ink, 1.3));
    p.drawLine(c, QPointF(c.x(), c.y() - 3.4));
    p.drawLine(c, QPointF(c.x() + 2.6, c.y() + 0.6));
}

void IconDict(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    const QColor cover = t.shaded ? QColor(176, 48, 48) : t.red.darker(115);
    // Pages' edge.
    p.setPen(Outline(k.ink));
    p.setBrush(t.shaded ? QColor(250, 246, 232) : QColor(220, 222, 226));
    p.drawRect(QRectF(7.5, 19.5, 14, 3));
    const QRectF front(5.5, 3.5, 16, 17);
    p.setPen(Outline(cover.darker(160)));
    p.setBrush(Fill(t, cover, front));
    p.drawRoundedRect(front, 1.5, 1.5);
    p.setBrush(cover.darker(130));
    // The spine is taller than the cover and reaches y = 22.5, the lower edge of the pages, so it
    // closes the book on the left.
    p.drawRect(QRectF(5.5, 3.5, 3, 19));
    // The letter on the cover.
    QFont font(QStringLiteral("DejaVu Sans"));
    // The letter is turned into an outline, so the painter's brush fills it like any other shape.
    // Its form still depends on the named font: where it is not installed, Qt substitutes another
    // and the picture comes out different.
    font.setBold(true);
    font.setPixelSize(12);
    QPainterPath letter;
    letter.addText(QPointF(10.2, 16.5), font, QStringLiteral("A"));
    p.setPen(Qt::NoPen);
    p.setBrush(t.yellow);
    p.drawPath(letter);
}

void IconContacts(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    // The rear figure has to be complete before the silhouette of the front one is cleared out of
    // it.
    Person(p, k, QPointF(17.5, 7.5), 0.9, t.shaded ? QColor(150, 160, 176) : t.grey);
    QPainterPath front;
    // A rough silhouette of the front figure is enough for clearing. Its head has radius 4.6 where
    // Person draws 3.52, and the pen adds 1 more, so the margin is wider around the head. If the
    // front figure is moved or resized, this path has to follow.
    front.addEllipse(QPointF(10.0, 10.5), 4.6, 4.6);
    front.addRoundedRect(QRectF(2.5, 15.0, 15, 9), 5, 5);
    KnockoutPath(p, front, 2.0);
    Person(p, k, QPointF(10.0, 10.5), 1.1, t.blue);
}

void IconSetup(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    const QPointF c(13.5, 13.5);
    QPainterPath gear;
    const int teeth = 8;
    const qreal ro = 10.0, ri = 7.6;
    // Four points make one tooth, 32 points in all, 11.25 degrees apart. Phases 1 and 2 lie on the
    // outer radius of 10, phases 0 and 3 on the inner one of 7.6. Points 0 to 4 thus have the
    // radii 7.6, 10, 10, 7.6, 7.6: up, across the top, down and along the gap.
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal a = (i / double(teeth * 4)) * 2 * M_PI;
        const int phase = i % 4;
        const qreal r = (phase == 1 || phase == 2) ? ro : ri;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 3.4, 3.4);
    // The hole is taken out of the path, not painted over it, so the background of the current
    // button state shows through and the outline pen also follows the inner edge.
    gear = gear.subtracted(hole);
    p.setPen(Outline(t.shaded ? QColor(70, 80, 96) : t.ink));
    p.setBrush(Fill(t, t.shaded ? QColor(150, 162, 182) : t.grey, gear.boundingRect()));
    p.drawPath(gear);
}

void IconExit(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    // Door frame and the open door.
    p.setPen(Outline(k.ink));
    p.setBrush(t.shaded ? QColor(60, 66, 78) : QColor(30, 32, 36));
    p.drawRect(QRectF(3.5, 3.5, 12, 20));
    QPainterPath door;
    // The hinge side matches the frame from 3.5 to 23.5, while the free edge is 2.5 lower at both
    // ends. That slant makes the door seem to swing towards the viewer.
    door.moveTo(3.5, 3.5);
    door.lineTo(10.5, 6.0);
    door.lineTo(10.5, 26.0);
    door.lineTo(3.5, 23.5);
    door.closeSubpath();
    p.setPen(Outline(t.brown.darker(170)));
    p.setBrush(Fill(t, t.brown, door.boundingRect()));
    p.drawPath(door);
    p.setPen(Qt::NoPen);
    p.setBrush(t.yellow);
    p.drawEllipse(QPointF(9.0, 15.0), 0.9, 0.9);
    Arrow(p, k, QPointF(11.0, 13.5), QPointF(25.0, 13.5), 4.0, 6.5, t.red);
}

void IconColSetup(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    const QRectF table(2.5, 3.5, 21, 15);
    p.setPen(Outline(k.ink));
    p.setBrush(t.shaded ? QColor(255, 255, 255) : t.paper);
    p.drawRect(table);
    p.setPen(Qt::NoPen);
    p.setBrush(t.shaded ? QColor(255, 236, 170) : t.yellow.darker(170));
    p.drawRect(QRectF(9.5, 7.5, 7, 11));
    p.setBrush(Fill(t, t.blue, QRectF(2.5, 3.5, 21, 4)));
    p.drawRect(QRectF(3, 4, 20, 3.5));
    // The frame is drawn a second time and the grid after it, because the column highlight and the
    // header fill have just covered part of the lines. Fills first and lines last is the order to
    // keep here.
    p.setPen(Outline(k.ink));
    p.setBrush(Qt::NoBrush);
    p.drawRect(table);
    p.drawLine(QPointF(9.5, 3.5), QPointF(9.5, 18.5));
    p.drawLine(QPointF(16.5, 3.5), QPointF(16.5, 18.5));
    p.drawLine(QPointF(2.5, 7.5), QPointF(23.5, 7.5));
    p.setPen(Outline(t.paperLine));
    p.drawLine(QPointF(3.5, 11.5), QPointF(22.5, 11.5));
    p.drawLine(QPointF(3.5, 14.5), QPointF(22.5, 14.5));
    // Double arrow for the widths.
    const QColor arrow = t.shaded ? QColor(40, 110, 60) : t.green;
    p.setPen(Outline(arrow, 1.6));
    p.drawLine(QPointF(6.5, 22.5), QPointF(19.5, 22.5));
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    // The tips of the arrowheads lie beyond both ends of the shaft and their bases cover its round
    // caps, so the three pieces look like one arrow.
    QPolygonF l({QPointF(4.0, 22.5), QPointF(8.5, 19.5), QPointF(8.5, 25.5)});
    QPolygonF r({QPointF(22.0, 22.5), QPointF(17.5, 19.5), QPointF(17.5, 25.5)});
    p.drawPolygon(l);
    p.drawPolygon(r);
}

void IconSummary(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    // Asks for no text lines, which leaves the sheet blank for the sign.
    Page(p, k, QRectF(4.5, 2.5, 17, 21), 5, 0);
    QPainterPath sigma;
    sigma.moveTo(17.0, 8.5);
    sigma.lineTo(17.0, 7.0);
    sigma.lineTo(8.5, 7.0);
    sigma.lineTo(13.5, 13.0);
    sigma.lineTo(8.5, 19.0);
    sigma.lineTo(17.0, 19.0);
    sigma.lineTo(17.0, 17.5);
    // Flat caps and mitred joins keep the corners of the sign sharp; the round ones that Outline
    // sets would blunt them at this size.
    p.setPen(QPen(t.shaded ? t.blue.darker(120) : t.blue, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sigma);
}

using TIcon = void (*)(QPainter&, const TInk&);

// In the order of the button numbers.
const TIcon kToolbarIcons[kToolbarButtonCount] = {
    IconNewBase,  IconOpen,     IconSaveAs, IconPassword, IconPrint,  IconAddRec, IconEditRec,
    IconDelRec,   IconCloneRec, IconDebt,   IconReturn,   IconFilter, IconLog,    IconDict,
    IconContacts, IconSetup,    IconExit,   IconColSetup, IconSummary};

// ---- Toolbar cells ---------------------------------------------------------------------------

QImage Layer(int w, int h) {
    // QImage leaves new pixels uninitialised, so the fill is needed: without it, whatever the
    // drawing does not cover would hold random colours.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Draws an icon alone, with no background, so that ToolbarCell can place the same picture over any
// state's background and derive the shadow and the disabled look from it. The button number goes
// straight into kToolbarIcons and must lie between 0 and kToolbarButtonCount - 1.
QImage IconLayer(const TTheme& t, int button) {
    QImage layer = Layer(kToolbarPictureSize, kToolbarPictureSize);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    kToolbarIcons[button](p, TInk{t, t.ink});
    return layer;
}

// Grey, paler and closer to the background: clearly out of use, still recognisable.
QImage Disabled(const QImage& icon, const TTheme& t) {
    // Unpremultiplied pixels are needed here. In the premultiplied format the half-covered edge
    // pixels hold darkened colours, and their greys would come out too dark.
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    const QColor bg = t.toolbar;
    const bool dark = bg.lightness() < 128;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) == 0) continue;
            // On a dark toolbar the greys 0 to 255 are mapped to 84 to 148, on a light one to 128
            // to 228. The default theme's ink has a grey of 63, which becomes 128 + 24 = 152. The
            // opacity is cut to seven eighths, so a solid pixel goes from 255 to 223.
            const int grey = qGray(c);
            // Squeeze the greys into a band near the background.
            const int target = dark ? 84 + grey * 64 / 255 : 128 + grey * 100 / 255;
            line[x] = qRgba(target, target, target, qAlpha(c) * 7 / 8);
        }
    }
    return out;
}

// A soft shadow of the icon's outline, for the lifted look of the hover state.
QImage Shadow(const QImage& icon, int alpha) {
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The colour is discarded and just the coverage is kept, scaled by alpha. A pixel covered
        // by half, 128, becomes 25 when alpha is 50, so the smooth edges of the icon survive in
        // the shadow.
        for (int x = 0; x < out.width(); ++x) line[x] = qRgba(0, 0, 0, qAlpha(line[x]) * alpha / 255);
    }
    return out;
}

// Builds one finished button: toolbar colour, then the frame of the state, then the icon. The icon
// arrives as a separate layer, so the gaps cleared around its badges show this background instead
// of piercing it.
QImage ToolbarCell(const TTheme& t, int button, int state) {
    QImage cell(kToolbarPictureSize, kToolbarPictureSize, QImage::Format_ARGB32_Premultiplied);
    cell.fill(t.toolbar);
    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the one-pixel border exactly on the outermost pixels of the
    // 27-pixel cell.
    const QRectF frame(0.5, 0.5, 26, 26);
    const QImage icon = IconLayer(t, button);
    switch (state) {
    case kStateHover: {
        QLinearGradient g(frame.topLeft(), frame.bottomLeft());
        g.setColorAt(0, t.hoverTop);
        g.setColorAt(1, t.hoverBottom);
        p.setPen(Outline(t.hoverBorder));
        p.setBrush(g);
        p.drawRoundedRect(frame, 3, 3);
        p.setPen(Outline(t.shaded ? QColor(255, 255, 255, 200) : t.hoverTop.lighter(125)));
        p.drawLine(QPointF(3, 1.5), QPointF(24, 1.5));
        // The shadow lies one pixel down and to the right and must be drawn before the icon, which
        // then covers all but its edge.
        p.drawImage(QPointF(1, 1), Shadow(icon, t.shaded ? 50 : 110));
        p.drawImage(QPointF(0, 0), icon);
        break;
    }
    case kStatePressed: {
        p.setPen(Outline(t.pressedBorder));
        p.setBrush(t.pressedFill);
        p.drawRoundedRect(frame, 3, 3);
        // Inner shadow along the top and left edges: the button sits below the panel.
        p.setPen(Outline(t.pressedShadow, 1.0));
        p.drawLine(QPointF(2.5, 1.5), QPointF(24.5, 1.5));
        p.drawLine(QPointF(1.5, 2.5), QPointF(1.5, 24.5));
        // Shifted by one pixel both ways to follow the sunken frame. An icon that used the last
        // column or row of its layer would lose it here.
        p.drawImage(QPointF(1, 1), icon);
        break;
    }
    case kStateDisabled:
        p.drawImage(QPointF(0, 0), Disabled(icon, t));
        break;
    // The normal state, and also any state number without a case of its own: the plain icon on the
    // toolbar colour.
    default:
        p.drawImage(QPointF(0, 0), icon);
        break;
    }
    return cell;
}

// ---- Button pictures (20 x 20) and small buttons (14 x 14) -----------------------------------

void GlyphOk(QPainter& p, const TInk& k) {
    // The tick is stroked twice along the same path. The dark stroke of 4.6 shows 0.9 on each side
    // of the bright one of 2.8, which serves as an outline.
    QPainterPath tick;
    tick.moveTo(3.5, 10.5);
    tick.lineTo(8.0, 15.0);
    tick.lineTo(16.5, 4.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(k.t.green.darker(150), 4.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(k.t.green, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

void GlyphCancel(QPainter& p, const TInk& k) {
    // Both dark arms are drawn before both bright ones. Finishing one arm at a time would lay the
    // second dark stroke across the first bright one at the crossing.
    p.setPen(QPen(k.t.red.darker(150), 4.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
    p.drawLine(QPointF(15, 5), QPointF(5, 15));
    p.setPen(QPen(k.t.red, 2.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
    p.drawLine(QPointF(15, 5), QPointF(5, 15));
}

void GlyphAdd(QPainter& p, const TInk& k) {
    QPainterPath upright, across;
    upright.addRoundedRect(QRectF(8, 3.5, 4, 13), 1, 1);
    across.addRoundedRect(QRectF(3.5, 8, 13, 4), 1, 1);
    // The union removes the edges inside the crossing, so the outline goes around the plus as one
    // shape.
    const QPainterPath plus = upright.united(across);
    p.setPen(Outline(k.t.green.darker(160)));
    p.setBrush(Fill(k.t, k.t.green, plus.boundingRect()));
    p.drawPath(plus);
}

void GlyphDelete(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    const QColor bin = t.shaded ? QColor(150, 160, 176) : QColor(120, 128, 142);
    QPainterPath can;
    can.moveTo(5.0, 6.5);
    can.lineTo(15.0, 6.5);
    can.lineTo(14.0, 17.5);
    can.lineTo(6.0, 17.5);
    can.closeSubpath();
    p.setPen(Outline(k.ink));
    p.setBrush(Fill(t, bin, can.boundingRect()));
    p.drawPath(can);
    p.setPen(Outline(k.ink, 1.0));
    p.drawLine(QPointF(8.5, 9), QPointF(8.5, 15.5));
    p.drawLine(QPointF(11.5, 9), QPointF(11.5, 15.5));
    // Lid and handle in red: this button removes.
    p.setPen(Outline(t.red.darker(150)));
    p.setBrush(Fill(t, t.red, QRectF(3.5, 3.5, 13, 2.5)));
    p.drawRoundedRect(QRectF(3.5, 3.5, 13, 2.5), 1, 1);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8.5, 2.5), QPointF(11.5, 2.5));
}

void GlyphImport(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    // Open tray.
    QPainterPath tray;
    tray.moveTo(2.5, 11.5);
    tray.lineTo(2.5, 17.5);
    tray.lineTo(17.5, 17.5);
    tray.lineTo(17.5, 11.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(k.ink, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(tray);
    // The tip is at y = 15 and the cleared margin adds 1.2, so the clearing stops at 16.2. The
    // floor of the tray begins at 16.5 and stays whole. A longer arrow would cut into it.
    Arrow(p, k, QPointF(10.0, 1.5), QPointF(10.0, 15.0), 4.0, 6.0, t.blue);
}

// Both directions share one arrow with its end points swapped, so the two buttons mirror each
// other exactly.
void GlyphMove(QPainter& p, const TInk& k, bool down) {
    if (down)
        Arrow(p, k, QPointF(10.0, 2.5), QPointF(10.0, 17.5), 5.0, 8.0, k.t.blue);
    else
        Arrow(p, k, QPointF(10.0, 17.5), QPointF(10.0, 2.5), 5.0, 8.0, k.t.blue);
}

// The glyph table holds plain functions that take a painter and an ink, so the direction has to be
// fixed in a small function for each way.
void GlyphMoveDown(QPainter& p, const TInk& k) {
    GlyphMove(p, k, true);
}
void GlyphMoveUp(QPainter& p, const TInk& k) {
    GlyphMove(p, k, false);
}

void GlyphClear(QPainter& p, const TInk& k) {
    const TTheme& t = k.t;
    p.setPen(Outline(t.paperLine, 1.0));
    p.drawLine(QPointF(2.5, 17.5), QPointF(17.5, 17.5));
    p.save();
    // Moves the origin to the middle of the rubber before turning, and the rectangle below is
    // centred on zero, so it turns about its own centre.
    p.translate(10.5, 9.5);
    p.rotate(-40);
    const QRectF rubber(-7.5, -3.8, 15, 7.6);
    p.setPen(Outline(k.ink));
    p.setBrush(Fill(t, QColor(236, 110, 130), rubber));
    p.drawRoundedRect(rubber, 1.5, 1.5);
    // Covers the left end of the rubber, about a third of its length, with a pale sleeve; it must
    // follow the full shape.
    p.setBrush(t.shaded ? QColor(250, 250, 252) : QColor(230, 232, 236));
    p.drawRoundedRect(QRectF(-7.5, -3.8, 5.5, 7.6), 1.5, 1.5);
    p.restore();
}

// The flap is an open line from corner to corner that dips to 60 percent of the height. For the
// envelope in GlyphSendMail its point is at (8.5, 9.5). The brush is switched off first, or the
// line would be filled as a triangle.
void Envelope(QPainter& p, const TInk& k, const QRectF& r) {
    const TTheme& t = k.t;
    p.setPen(Outline(k.ink));
    p.setBrush(t.shaded ? Fill(t, QColor(252, 252, 255), r) : QBrush(QColor(236, 238, 242)));
    p.drawRect(r);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.6);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void GlyphSendMail(QPainter& p, const TInk& k) {
    Envelope(p, k, QRectF(1.5, 3.5, 14, 10));
    // The arrow overlaps the lower right part of the envelope, and its margin cuts that corner
    // away, so the envelope comes first.
    Arrow(p, k, QPointF(10.5, 14.5), QPointF(18.5, 14.5), 3.0, 5.0, k.t.orange);
}

void GlyphPrint(QPainter& p, const TInk& k) {
    Printer(p, k, 0.78, QPointF(0.8, 0.8));
}

// BuildSkin places entry k at ButtonRect(k), so the order fixes which number stands for which
// picture. If the count grew without a new entry here, the remaining pointers would be null and
// GlyphCell would call one.
const TIcon kButtonGlyphs[kButtonPictureCount] = {GlyphOk,       GlyphCancel,   GlyphAdd,    GlyphDelete,
                                                  GlyphImport,   GlyphMoveDown, GlyphMoveUp, GlyphClear,
                                                  GlyphSendMail, GlyphPrint};

void SmallClose(QPainter& p, const TInk& k) {
    p.setPen(QPen(k.ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 3.5), QPointF(3.5, 10.5));
}

// A column border with arrows pushing outwards: the columns get their widths.
void SmallColSizing(QPainter& p, const TInk& k) {
    // Mirrored about x = 7, the middle of the 14-pixel button. When one side changes, the other
    // has to become 14 minus the same x, as with the shafts from 3.5 to 5 and from 9 to 10.5.
    p.setPen(Qt::NoPen);
    p.setBrush(k.ink);
    p.drawRect(QRectF(6, 1, 2, 12));
    p.drawPolygon(QPolygonF({QPointF(0.5, 7.0), QPointF(4.0, 3.5), QPointF(4.0, 10.5)}));
    p.drawPolygon(QPolygonF({QPointF(13.5, 7.0), QPointF(10.0, 3.5), QPointF(10.0, 10.5)}));
    p.drawRect(QRectF(3.5, 6, 1.5, 2));
    p.drawRect(QRectF(9, 6, 1.5, 2));
}

// Numbered like kButtonGlyphs: the position in this list is the number passed to SmallButtonRect.
const TIcon kSmallGlyphs[kSmallButtonCount] = {SmallClose, SmallColSizing};

// A glyph on the key colour; its bottom-left pixel stays the key so windows can cut it away.
QImage GlyphCell(const TTheme& t, TIcon draw, int size) {
    // The glyph gets a transparent layer of its own because several of them clear margins, which
    // would otherwise make holes in the key colour. The inner block ends its painter before the
    // layer is used as a source.
    QImage layer = Layer(size, size);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, TInk{t, t.glyphInk});
    }
    QImage cell(size, size, QImage::Format_ARGB32_Premultiplied);
    cell.fill(t.glyphKey);
    QPainter p(&cell);
    p.drawImage(0, 0, layer);
    // The painter is finished before the pixel is set directly, and the pixel comes after the
    // layer so that a glyph reaching into this corner cannot change it.
    p.end();
    cell.setPixelColor(0, size - 1, t.glyphKey);
    return cell;
}

// ---- Marks -----------------------------------------------------------------------------------

// "NEW" in a 5-pixel-high bitmap font: crisp at this size where an outline font blurs.
void PixelText(QImage& img, int x, int y, const QColor& c) {
    // Each letter may have its own width, but the five rows of a letter must be equally long: the
    // width is measured on the first row and used to index the others.
    static const char* const glyphs[3][5] = {{"X..X", "XX.X", "X.XX", "X..X", "X..X"},
                                             {"XXX", "X..", "XX.", "X..", "XXX"},
                                             {"X...X", "X...X", "X.X.X", "X.X.X", ".X.X."}};
    for (const auto& g : glyphs) {
        const int w = int(std::strlen(g[0]));
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < w; ++col)
                if (g[row][col] == 'X') img.setPixelColor(x + col, y + row, c);
        // Advances by the letter plus one empty column. Starting at x = 5, the letters occupy
        // columns 5 to 8, 10 to 12 and 14 to 18.
        x += w + 1;
    }
}

// The size comes from MarkRect, while the drawing coordinates below are fixed numbers. If a mark's
// rectangle changes, its case has to be adapted by hand.
QImage MarkCell(const TTheme& t, TMark mark) {
    const int index = int(mark);
    const QSize size = MarkRect(mark).size();
    const QColor bg = t.markBack[index];
    const QColor ink = t.markInk[index];
    QImage cell(size, QImage::Format_ARGB32_Premultiplied);
    cell.fill(bg);
    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing);
    const TInk k{t, t.ink};
    switch (mark) {
    case TMark::Row: {
        QPainterPath tick;
        tick.moveTo(2.5, 7.5);
        tick.lineTo(5.5, 10.5);
        tick.lineTo(11.5, 3.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        break;
    }
    case TMark::Lent: {
        // Disc and Arrow clear parts of what lies beneath them. On the cell itself that would
        // remove the mark's background, and the toolbar colour of the skin would show there once
        // BuildSkin draws the cell.
        QImage layer = Layer(size.width(), size.height());
        {
            QPainter q(&layer);
            q.setRenderHint(QPainter::Antialiasing);
            Disc(q, k, QPointF(6.5, 7.0), 5.5);
            Arrow(q, k, QPointF(12.0, 7.0), QPointF(23.0, 7.0), 3.4, 5.5, ink);
        }
        p.drawImage(0, 0, layer);
        break;
    }
    case TMark::Owner: {
        QImage layer = Layer(size.width(), size.height());
        {
            QPainter q(&layer);
            q.setRenderHint(QPainter::Antialiasing);
            // At this scale the figure ends at about y = 13: the shoulders start near 6.9 and are
            // 6.1 high.
            Person(q, k, QPointF(12.0, 4.0), 0.72, ink);
        }
        p.drawImage(0, 0, layer);
        break;
    }
    case TMark::New: {
        // A star burst carrying the word.
        QPainterPath burst;
        const QPointF c(11.5, 6.5);
        const int points = 18;
        // The 36 points are 10 degrees apart and alternate between an outer ellipse of 11.0 by 6.6
        // and an inner one of 9.0 by 5.0. The shape is wider than high to make room for the word.
        for (int i = 0; i < points * 2; ++i) {
            const qreal a = i * M_PI / points;
            const qreal rx = (i % 2 == 0) ? 11.0 : 9.0;
            const qreal ry = (i % 2 == 0) ? 6.6 : 5.0;
            const QPointF pt(c.x() + rx * std::cos(a), c.y() + ry * std::sin(a));
            if (i == 0)
                burst.moveTo(pt);
            else
                burst.lineTo(pt);
        }
        burst.closeSubpath();
        p.setPen(Outline(ink.darker(140), 1.0));
        p.setBrush(ink);
        p.drawPath(burst);
        // PixelText writes to the image directly, so the painter is finished early in this case.
        p.end();
        PixelText(cell, 5, 4, t.shaded ? QColor(255, 255, 255) : QColor(40, 44, 50));
        break;
    }
    }
    // Finishes the painter for the other marks; TMark::New has already done so. The corner pixel
    // below is then written directly to the image.
    if (p.isActive()) p.end();
    // The bottom-left pixel is the cell colour the list paints behind the mark.
    cell.setPixelColor(0, size.height() - 1, bg);
    return cell;
}

// ---- The skin bitmap -------------------------------------------------------------------------

QImage BuildSkin(const TTheme& t) {
    // Starts with the toolbar colour, so whatever no picture covers keeps it. The positions come
    // from the same rectangle functions for each kind of picture, not from numbers here, and each
    // cell has to fit its rectangle or it overlaps its neighbour.
    QImage skin(kSkinWidth, kSkinHeight, QImage::Format_ARGB32_Premultiplied);
    skin.fill(t.toolbar);
    QPainter p(&skin);
    for (int b = 0; b < kToolbarButtonCount; ++b)
        for (int s = 0; s < kToolbarStateCount; ++s)
            p.drawImage(ToolbarRect(b, s).topLeft(), ToolbarCell(t, b, s));
    for (int k = 0; k < kButtonPictureCount; ++k)
        p.drawImage(ButtonRect(k).topLeft(), GlyphCell(t, kButtonGlyphs[k], kButtonPictureSize));
    for (int w = 0; w < kSmallButtonCount; ++w)
        p.drawImage(SmallButtonRect(w).topLeft(), GlyphCell(t, kSmallGlyphs[w], kSmallButtonSize));
    for (TMark m : {TMark::Row, TMark::Lent, TMark::Owner, TMark::New})
        p.drawImage(MarkRect(m).topLeft(), MarkCell(t, m));
    p.end();
    // Drops the alpha channel. Each cell was filled with an opaque colour before anything was
    // drawn on it, so no transparency is lost.
    return skin.convertToFormat(QImage::Format_RGB32);
}

// ---- Splash pictures -------------------------------------------------------------------------

// The form's own colour: the start-up picture's background (cut away at start-up, shown in the
// about box, where it meets the window's background seamlessly).
const QColor kSplashBack(150, 140, 140);
// Smaller than the window. The start-up picture goes to the window's top left corner, and the
// shapes below use coordinates that hold for both sizes.
const QSize kStartupSize(435, 164);
const QSize kWindowSize(450, 196);
// Lies inside the about card, which reaches down to y = 182, and left of the disc. At the top
// edge, y = 148, the disc begins at about x = 308.6 and the caption ends at 304.
const QRect kCaptionRect(88, 148, 216, 22);
const QColor kRim(24, 30, 44);

// Together with the radius of 79 this puts the disc at x 273 to 431 and y 3 to 161, just inside
// the start-up picture of 435 by 164. Enlarging or moving it means enlarging kStartupSize too.
const QPointF kDiscCentre(352.0, 82.0);
constexpr qreal kDiscRadius = 79.0;
constexpr qreal kHoleRadius = 9.0;

QPainterPath BannerPath() {
    // The corner radius is half the height of 92, so both ends are full half circles. The right
    // end lies under the disc.
    QPainterPath path;
    path.addRoundedRect(QRectF(6, 24, 330, 92), 46, 46);
    return path;
}

QPainterPath DiscPath(qreal grow = 0) {
    QPainterPath path;
    path.addEllipse(kDiscCentre, kDiscRadius + grow, kDiscRadius + grow);
    return path;
}

QPainterPath HolePath() {
    QPainterPath path;
    path.addEllipse(kDiscCentre, kHoleRadius, kHoleRadius);
    return path;
}

// Pixels inside the path, without antialiasing: the window's outline follows them exactly.
QImage HardMask(const QPainterPath& path, QSize size) {
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    // With antialiasing off a pixel is either fully inside or fully outside, so the callers can
    // simply test for an alpha other than zero.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
    return mask;
}

void DrawBigDisc(QPainter& p) {
    const QPointF c = kDiscCentre;
    // Leaves a ring of 1.5 pixels between the surface and the edge of the shape, where the rim
    // colour painted by BuildStartupPicture stays visible.
    const qreal r = kDiscRadius - 1.5;
    QConicalGradient g(c, 20);
    const QColor stops[] = {QColor(196, 214, 240), QColor(236, 200, 236), QColor(250, 244, 196),
                            QColor(190, 236, 214), QColor(200, 206, 246), QColor(246, 210, 196)};
    // Twelve steps go through the six colours twice, so opposite sides of the disc shimmer alike.
    // The extra stop at 1.0 repeats the first colour to avoid a seam.
    for (int i = 0; i < 12; ++i) g.setColorAt(i / 12.0, stops[i % 6]);
    g.setColorAt(1.0, stops[0]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    // A soft light falling from the top left.
    QRadialGradient sheen(QPointF(c.x() - 30, c.y() - 34), r * 1.2);
    sheen.setColorAt(0, QColor(255, 255, 255, 150));
    sheen.setColorAt(0.6, QColor(255, 255, 255, 20));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawEllipse(c, r, r);
    // Data tracks.
    p.setBrush(Qt::NoBrush);
    // Nine faint rings from radius 34 to 34 + 8 * 4.6 = 70.8, between the clear ring at 28 and the
    // edge at 77.5. Their opacity cycles through 40, 58 and 76.
    for (int i = 0; i < 9; ++i) {
        const qreal tr = 34 + i * 4.6;
        p.setPen(QPen(QColor(255, 255, 255, 40 + (i % 3) * 18), 1.0));
        p.drawEllipse(c, tr, tr);
    }
    // Clear ring and label hub.
    p.setPen(QPen(QColor(120, 130, 150), 1.2));
    p.setBrush(QColor(214, 222, 234));
    p.drawEllipse(c, 28, 28);
    QRadialGradient hub(c, 22);
    hub.setColorAt(0, QColor(255, 255, 255));
    hub.setColorAt(1, QColor(206, 214, 228));
    p.setBrush(hub);
    p.setPen(QPen(QColor(150, 160, 178), 1.0));
    p.drawEllipse(c, 20, 20);
    p.setPen(QPen(kRim, 2.0));
    p.setBrush(Qt::NoBrush);
    // Radius 10 with a pen of 2 covers 9 to 11, so the ring begins exactly at the edge of the
    // hole. The hole itself is not cut here; the mask leaves it out.
    p.drawEllipse(c, kHoleRadius + 1, kHoleRadius + 1);
}

void DrawBanner(QPainter& p) {
    // The band is 1.5 smaller than BannerPath on each side, and its corner radius shrinks by the
    // same amount. The rim colour fills the difference as an even border.
    const QRectF band(7.5, 25.5, 327, 89);
    QLinearGradient g(band.topLeft(), band.bottomLeft());
    g.setColorAt(0, QColor(44, 72, 120));
    g.setColorAt(0.55, QColor(24, 44, 84));
    g.setColorAt(1, QColor(18, 96, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(band, 44.5, 44.5);
    // Glassy upper half.
    QLinearGradient gloss(band.topLeft(), QPointF(band.left(), band.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 70));
    gloss.setColorAt(1, QColor(255, 255, 255, 8));
    p.setBrush(gloss);
    // The gloss runs from x = 21.5 to 268.5 and so ends before the disc begins at 273.
    p.drawRoundedRect(QRectF(band.left() + 14, band.top() + 4, band.width() - 80, band.height() / 2 - 4), 20,
                      20);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(46);
    QPainterPath name;
    name.addText(QPointF(38, 86), font, QStringLiteral("Orvisto"));
    QPainterPath two;
    // Placed 12 to the right of the measured outline of the name, so it does not collide when a
    // substituted font makes the name wider.
    two.addText(QPointF(name.boundingRect().right() + 12, 86), font, QStringLiteral("2"));
    p.setBrush(QColor(0, 0, 0, 90));
    // Both shadows are drawn before both fills, so that no shadow can fall on a finished letter.
    p.drawPath(name.translated(2, 2));
    p.drawPath(two.translated(2, 2));
    p.setBrush(QColor(250, 252, 255));
    p.drawPath(name);
    p.setBrush(QColor(165, 232, 87));
    p.drawPath(two);
}

// Replaces artwork pixels that happen to have the key colour, so only the background is cut away.
void AvoidKey(QImage& img, const QImage& mask, QColor key) {
    // Works only on pixels that the mask marks as artwork and raises their blue by one: (150, 140,
    // 140) becomes (150, 140, 141), which the eye cannot tell apart. The mask must be as large as
    // the image, and the key's blue must stay below 255.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(mask.pixel(x, y)) != 0 && img.pixelColor(x, y) == key)
                img.setPixelColor(x, y, QColor(key.red(), key.green(), key.blue() + 1));
}

QImage BuildStartupPicture() {
    // The disc is joined before the hole is subtracted. In the other order the banner or disc
    // could close the hole again.
    const QPainterPath shape = BannerPath().united(DiscPath()).subtracted(HolePath());
    const QImage mask = HardMask(shape, kStartupSize);

    QImage art = Layer(kStartupSize.width(), kStartupSize.height());
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        // Fills the whole layer with the rim colour. The smooth edges of banner and disc then
        // blend with the rim, never with the key colour, and what they leave free becomes the
        // border.
        p.fillRect(art.rect(), kRim);
        DrawBanner(p);
        // The disc lies over the banner's end, with a dark rim of its own.
        p.setPen(Qt::NoPen);
        p.setBrush(kRim);
        p.drawEllipse(kDiscCentre, kDiscRadius, kDiscRadius);
        DrawBigDisc(p);
    }
    QImage out(kStartupSize, QImage::Format_RGB32);
    out.fill(kSplashBack);
    // A pixel is taken whole or not at all. Blending at the outline would create shades between
    // artwork and key colour, which would remain as a fringe when the key is cut away.
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(mask.pixel(x, y)) != 0) out.setPixel(x, y, art.pixel(x, y));
    // Has to run after the copying, since it looks for key-coloured pixels in the finished
    // artwork.
    AvoidKey(out, mask, kSplashBack);
    return out;
}

// The about box's shape: a card holding the version line and the caption, with the disc rising out
// of its right end.
QImage BuildAboutMask() {
    QPainterPath card;
    // The card spans x 2 to 346 and y 14 to 182, so the top of the disc rises 11 above it and its
    // right side stands out by 85.
    card.addRoundedRect(QRectF(2, 14, 344, 168), 24, 24);
    // Uses the same banner, disc and hole as the start-up picture, so that picture fits this
    // outline when it is drawn at the window's origin.
    const QPainterPath shape = card.united(BannerPath()).united(DiscPath()).subtracted(HolePath());
    const QImage hard = HardMask(shape, kWindowSize);
    QImage mask(kWindowSize, QImage::Format_Mono);
    // Index 0, the outside, is white and index 1, the inside, is black. RegionOf takes the colour
    // of the top left pixel as outside, which holds here because the shape does not reach that
    // corner.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.fill(0);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (qAlpha(hard.pixel(x, y)) != 0) mask.setPixel(x, y, 1);
    // The writer copies whole scan lines; zero their padding so the file is the same every run.
    const int used = (mask.width() + 7) / 8;
    // A row of 450 one-bit pixels uses 57 bytes, but QImage aligns rows to 4 bytes and stores 60,
    // so 3 bytes per row are cleared.
    for (int y = 0; y < mask.height(); ++y)
        std::memset(mask.scanLine(y) + used, 0, size_t(mask.bytesPerLine() - used));
    return mask;
}

QImage BuildCaption() {
    QImage img(kCaptionRect.size(), QImage::Format_RGB32);
    img.fill(kSplashBack);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QPainterPath text;
    // The text is first laid out at the origin just to be measured. Its baseline is at 0, so the
    // top of the box is negative; subtracting left and top in the shift below centres the visible
    // letters and not their nominal advance.
    text.addText(QPointF(0, 0), font, QStringLiteral("Orvistocatalog"));
    const QRectF box = text.boundingRect();
    text.translate((img.width() - box.width()) / 2 - box.left(),
                   (img.height() - box.height()) / 2 - box.top());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawPath(text.translated(1, 1));
    p.setBrush(QColor(248, 244, 236));
    p.drawPath(text);
    p.end();
    // Restores the background colour in the bottom left pixel after drawing, as GlyphCell does for
    // the button pictures.
    img.setPixelColor(0, img.height() - 1, kSplashBack);
    return img;
}

// ---- Previews --------------------------------------------------------------------------------

QRegion RegionOf(const QImage& picture) {
    // Walks along each row, skips background and adds each run of other pixels as a rectangle one
    // pixel high. The background is the colour of pixel (0, 0), so the picture must not reach its
    // top left corner.
    QRegion region;
    const QRgb back = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        int x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && picture.pixel(x, y) == back) ++x;
            const int start = x;
            while (x < picture.width() && picture.pixel(x, y) != back) ++x;
            // When the rest of a row is background, the run is empty, because start already equals
            // the width. Such a run adds nothing.
            if (x > start) region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

QImage Checkerboard(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(255, 255, 255) : qRgb(210, 214, 220));
    return img;
}

// The splash as the window shows it, over a checkerboard "desktop".
QImage SplashPreview(const QImage& startup, const QImage& mask, const QImage& caption, bool about) {
    // Paints the complete window once for both modes. What distinguishes them is solely the clip
    // region applied at the end.
    QImage window(kWindowSize, QImage::Format_RGB32);
    window.fill(kSplashBack);
    QPainter p(&window);
    p.drawImage(0, 0, startup);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    const QString version = QStringLiteral("Version 2.01 ");
    const QFontMetrics metrics(font);
    p.setPen(QColor(40, 40, 40));
    // drawText expects the baseline, so the ascent is added to the top position of 124. The dark
    // copy, shifted by 2, is drawn first as a shadow.
    p.drawText(16 + 2, 124 + 2 + metrics.ascent(), version);
    p.setPen(QColor(165, 232, 87));
    p.drawText(16, 124 + metrics.ascent(), version);
    p.drawImage(kCaptionRect.topLeft(), TransparentGlyph(caption));
    p.end();
    QImage out = Checkerboard(kWindowSize);
    QPainter q(&out);
    // At start-up the region comes from the picture itself, which has only banner and disc. The
    // version line and the caption lie below the banner and left of the disc, so they are clipped
    // away and appear in the about box alone.
    q.setClipRegion(RegionOf(about ? mask.convertToFormat(QImage::Format_RGB32) : startup));
    q.drawImage(0, 0, window);
    return out;
}

// The toolbar as the main window lays it out, once with every button usable (a few hovered or
// pressed) and once as without a base, where only new, open, settings and exit are usable.
QImage ToolbarPreview(const QImage& skin) {
    // Indexed by button number, not from left to right: button 8 at 217 stands before button 6 at
    // 244. A distance of 27 means that buttons touch, and 34 leaves a gap of 7 between groups. The
    // last button on the right ends at 563 + 27 = 590, inside the width of 592.
    static const int left[kToolbarButtonCount] = {0,   27,  54,  122, 156, 190, 244, 271, 217, 339,
                                                  366, 400, 434, 468, 495, 529, 563, 88,  305};
    QImage out(592, 64, QImage::Format_RGB32);
    out.fill(ToolbarBackground(skin));
    QPainter p(&out);
    for (int b = 0; b < kToolbarButtonCount; ++b) {
        const int busy = b == kEditRecButton  ? kStateHover
                         : b == kFilterButton ? kStatePressed
                                              : kStateNormal;
        // The pictures are read back from the finished skin instead of being drawn anew, so a cell
        // in the wrong place shows up in the preview.
        p.drawImage(left[b], 1, ToolbarPicture(skin, b, busy));
        const bool usable =
            b == kNewBaseButton || b == kOpenBaseButton || b == kSetupButton || b == kExitButton;
        p.drawImage(left[b], 33, ToolbarPicture(skin, b, usable ? kStateNormal : kStateDisabled));
    }
    return out;
}

bool SavePreview(const QImage& img, const QString& path) {
    // The fast transformation repeats pixels without smoothing, so each becomes a sharp block of 3
    // by 3 and single pixels can be judged.
    return img.scaled(img.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path, "PNG");
}

// Prints the path to standard output only after the file was written; errors go to standard error.
// The result lets main go on with the other pictures and still report the failure.
bool Save(const QImage& img, const QString& path) {
    if (!img.save(path, "BMP")) {
        std::fprintf(stderr, "orvisto-artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace
} // namespace orvisto

int main(int argc, char** argv) {
    using namespace orvisto;
    // Has to happen before the application object is created, which is when Qt chooses its
    // platform. The offscreen one needs no display, and a value that is already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before a picture is built, because Qt needs it for the fonts used in the icons
    // and the splash.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QString preview;
    QString data = QStringLiteral("data");
    for (int i = 0; i < args.size(); ++i) {
        // When --preview is the last argument it has no folder, so it falls through to the next
        // test and ends with the usage text and exit code 2. If several data folders are given,
        // the last one counts.
        if (args[i] == QLatin1String("--preview") && i + 1 < args.size())
            preview = args[++i];
        else if (args[i].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "usage: orvisto-artwork [--preview FOLDER] [DATA_FOLDER]\n");
            return 2;
        } else
            data = args[i];
    }
    const QDir root(data);
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // running the tool again is no special case.
    if (!root.mkpath(QStringLiteral("skins")) || !root.mkpath(QStringLiteral("splash"))) {
        std::fprintf(stderr, "orvisto-artwork: cannot create folders in %s\n", qPrintable(data));
        return 1;
    }
    // Has to come before the first preview, since saving an image does not create folders.
    if (!preview.isEmpty()) QDir().mkpath(preview);

    bool ok = true;
    for (const TTheme& theme : {DefaultTheme(), GraphiteTheme()}) {
        const QImage skin = BuildSkin(theme);
        // The &= still calls Save when an earlier picture failed, so one unwritable file does not
        // keep the others from being written.
        ok &= Save(skin, root.filePath(QStringLiteral("skins/%1.bmp").arg(theme.name)));
        if (!preview.isEmpty()) {
            SavePreview(skin, preview + QStringLiteral("/%1.png").arg(theme.name));
            SavePreview(ToolbarPreview(skin), preview + QStringLiteral("/toolbar-%1.png").arg(theme.name));
        }
    }
    // The splash pictures do not depend on a theme, so they are built once. They are kept in
    // variables because the previews below are composed from the same images.
    const QImage startup = BuildStartupPicture();
    const QImage mask = BuildAboutMask();
    const QImage caption = BuildCaption();
    ok &= Save(startup, root.filePath(QStringLiteral("splash/startup.bmp")));
    ok &= Save(mask, root.filePath(QStringLiteral("splash/about-mask.bmp")));
    ok &= Save(caption, root.filePath(QStringLiteral("splash/caption.bmp")));
    if (!preview.isEmpty()) {
        SavePreview(SplashPreview(startup, mask, caption, false),
                    preview + QStringLiteral("/splash-startup.png"));
        SavePreview(SplashPreview(startup, mask, caption, true),
                    preview + QStringLiteral("/splash-about.png"));
        SavePreview(caption, preview + QStringLiteral("/caption.png"));
    }
    // Exit code 1 means that at least one of the shipped pictures could not be written. The
    // previews do not count towards it.
    return ok ? 0 : 1;
}
