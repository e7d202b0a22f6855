/*
 * Draws one cell of a record grid from its TCellPaint in a fixed order: fill, edge lines, icons,
 * text, sort arrow, with later parts over earlier ones. Colours go through ResolveColor unless the
 * brush names a pixel of the skin; the arrow's two pens and the fallback background come from the
 * shared Setup(). The painter's state is saved and restored around the drawing, so the clip, pens
 * and font set here do not reach the next cell.
 */
#include "settings/QtCellPaint.h"

#include "settings/CellPaint.h"
#include "settings/Settings.h"
#include "settings/Skins.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace orvisto {

namespace {

QColor BrushColour(const TPaintColour& colour, const QImage& skin) {
    if (colour.source == TPaintColour::Source::SkinPixel) {
        if (skin.valid(colour.x, colour.y)) return skin.pixelColor(colour.x, colour.y);
        // A skin without that pixel: the cell keeps the grid's own background.
        return ResolveColor(Setup().TableBackGround);
    }
    return ResolveColor(colour.value);
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

void PaintListCell(QPainter& painter, const QRect& rect, const TCellPaint& cell, const QFont& font,
                   const QImage* skinPicture) {
    const QImage& skin = skinPicture ? *skinPicture : SkinBitmap();
    if (!cell.paint || rect.isEmpty()) return;
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The cell's fill with a 1-pixel line at its right and (unless the group goes on) bottom edge.
    painter.fillRect(rect, BrushColour(cell.brush, skin));
    painter.setPen(QPen(ResolveColor(cell.line), 1));
    // right() and bottom() are the last pixels inside rect, so the lines cover the edge of the
    // fill and leave the neighbouring cells alone.
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    if (!cell.joinBelow) painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());

    for (const TSkinIcon& icon : cell.icons)
        painter.drawImage(QPoint(rect.left() + 2, rect.top() + 2), skin,
                          QRect(icon.x, icon.y, icon.width, icon.height));

    if (!cell.text.empty()) {
        QFont textFont = font;
        // Bold has to be set before the metrics are taken, as it changes the widths by which the
        // text is cut.
        textFont.setBold(cell.bold);
        const QFontMetrics metrics(textFont);
        const std::string fitted =
            FitCellText(cell.text, cell.arrowRoom, rect.width(),
                        [&](std::string_view t) { return metrics.horizontalAdvance(ToQString(t)); });
        painter.setFont(textFont);
        painter.setPen(ResolveColor(cell.font));
        // 2 pixels from the top in a row of the designed height; centred in a taller one.
        const int top = rect.top() + std::max(2, (rect.height() - metrics.height()) / 2);
        // drawText places the baseline, hence the added ascent.
        painter.drawText(QPoint(rect.left() + cell.arrowRoom + 2, top + metrics.ascent()), ToQString(fitted));
    }

    if (cell.arrowRoom != 0) {
        const Qt::PenStyle solid = Qt::SolidLine;
        const int32_t pens[2] = {Setup().TableHeaderFont, Setup().TableBackGround};
        // The second outline lies one pixel up and to the left of the first and covers it where
        // they meet.
        for (int offset = 0; offset < 2; ++offset) {
            const auto corners = SortArrowCorners(rect.left(), rect.top(), cell.arrowUp, offset);
            QPolygon triangle;
            for (const TArrowPoint& c : corners) triangle << QPoint(c.x, c.y);
            painter.setPen(QPen(ResolveColor(pens[offset]), 1, solid));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(triangle);
        }
    }
    painter.restore();
}

} // namespace orvisto
