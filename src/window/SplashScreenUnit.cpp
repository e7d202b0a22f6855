/*
 * Draws the shaped window from bitmaps in the program folder and switches it between a start-up
 * mode and a modal about mode. The constructor loads the pictures once; showEvent then turns the
 * current mode's picture into the window mask and centres the window. SplashStartup therefore has
 * to be set before the window is shown, and it also decides whether a click or Escape closes it. A
 * counter of open boxes, together with a flag for the start-up showing, hides the window and
 * brings it back.
 */
#include "window/SplashScreenUnit.h"

#include "platform/Paths.h"
#include "settings/Skins.h"
#include "texts/FixedTexts.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace orvisto {

namespace {

const QColor kBackground(150, 140, 140);
const QColor kVersionColour(165, 232, 87);
const QColor kVersionShadow(40, 40, 40);

// A picture that cannot be read comes back null, so callers test isNull before using its size or
// pixels.
QImage SplashPicture(const char* name) {
    QImage picture(QString::fromStdString(ProgramFolder() + "splash/" + name));
    // Pixel colours are compared, so every picture is read in one 32-bit form (the mask is one bit).
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

// The version label: bold text with a dark shadow 2 pixels to the right and below.
class TShadowLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        // drawText takes the y of the baseline, not of the top edge, so the font's ascent puts the
        // text against the label's top. The shadow goes first so that the coloured text lies over
        // it.
        const int baseline = QFontMetrics(font()).ascent();
        p.setPen(kVersionShadow);
        p.drawText(2, baseline + 2, text());
        p.setPen(kVersionColour);
        p.drawText(0, baseline, text());
    }
};

} // namespace

QImage ProgramIconImage() {
    const QImage picture = SplashPicture("startup.bmp");
    // A picture narrower than it is high has no full square at its right end: the copy below would
    // start at a negative x.
    if (picture.isNull() || picture.height() <= 0 || picture.width() < picture.height()) return {};
    const int side = picture.height();
    const QRgb background = picture.pixel(0, 0);
    // The copy needs a format with alpha, since RGB32 could not hold the transparent pixels
    // written below.
    QImage icon = picture.copy(picture.width() - side, 0, side, side).convertToFormat(QImage::Format_ARGB32);
    const double radius = side / 2.0;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
            // Distances are measured from pixel centres. With side 100 the radius is 50, and pixel
            // (0, 0) lies at (-49.5, -49.5): 4900.5 exceeds 2500, so it is cleared. Forcing the
            // alpha bits on both sides leaves only the colours to be compared.
            if (dx * dx + dy * dy > radius * radius || (line[x] | 0xFF000000u) == (background | 0xFF000000u))
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return icon;
}

TSplashScreen::TSplashScreen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashScreen"));
    setFixedSize(kClientWidth, kClientHeight);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);

    startupPicture = SplashPicture("startup.bmp");
    aboutMask = SplashPicture("about-mask.bmp");

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);
    if (!startupPicture.isNull()) {
        Image1->setPixmap(QPixmap::fromImage(startupPicture));
        Image1->resize(startupPicture.size());
    }

    VerNum = new TShadowLabel(this);
    VerNum->setObjectName(QStringLiteral("VerNum"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(15);
    VerNum->setFont(font);
    // The two extra pixels of height leave room for the shadow, which is drawn 2 pixels lower than
    // the text.
    VerNum->setGeometry(16, 124, kClientWidth - 16 - 8, QFontMetrics(font).height() + 2);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    const QImage caption = SplashPicture("caption.bmp");
    if (!caption.isNull()) {
        Image3->setPixmap(QPixmap::fromImage(TransparentGlyph(caption)));
        Image3->setGeometry(88, 148, caption.width(), caption.height());
    }

    // Clicks land on the window itself, whichever picture lies under the pointer.
    for (QWidget* child :
         {static_cast<QWidget*>(Image1), static_cast<QWidget*>(VerNum), static_cast<QWidget*>(Image3)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRegion TSplashScreen::RegionOf(const QImage& picture) {
    QRegion region;
    if (picture.isNull()) return region;
    const QImage image = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                             ? picture
                             : picture.convertToFormat(QImage::Format_RGB32);
    // Whole 32-bit values are compared, so in an ARGB32 picture a pixel that differs only in alpha
    // also belongs to the region.
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRegion row;
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && line[x] == background) ++x;
            const int start = x;
            while (x < image.width() && line[x] != background) ++x;
            // A line that ends in background leaves an empty run here, which is skipped. With b
            // for background, the line "bbXXbX" gives two rectangles: x 2 with width 2, and x 5
            // with width 1.
            if (x > start) row += QRect(start, y, x - start, 1);
        }
        region += row;
    }
    return region;
}

QRegion TSplashScreen::ShapeRegion() const {
    const QImage& picture = SplashStartup ? startupPicture : aboutMask;
    // Without its picture the window keeps its whole rectangle rather than vanishing.
    if (picture.isNull()) return QRegion(rect());
    return RegionOf(picture);
}

QString TSplashScreen::VersionText() const {
    return VerNum->text();
}

// Runs at every showing, because the mode, and with it the outline, may have changed since the
// last one.
void TSplashScreen::ApplyShape() {
    setMask(ShapeRegion());
    update();
}

void TSplashScreen::showEvent(QShowEvent* event) {
    ApplyShape();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void TSplashScreen::ShowStartup() {
    SplashStartup = true;
    startupShowing = true;
    show();
    // Paints synchronously instead of waiting for the event loop. The call after it handles
    // pending window events but leaves clicks and keys queued.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashScreen::CloseStartup() {
    // Cleared so that a later StepForward does not bring the window back.
    startupShowing = false;
    hide();
}

void TSplashScreen::StepBack() {
    // Counted even when the splash is not showing, so that nested boxes balance: two boxes take
    // the count to 2, closing one leaves 1 and the splash hidden, closing the other gives 0 and
    // shows it.
    ++steppedBack;
    if (startupShowing) hide();
}

void TSplashScreen::StepForward() {
    // A StepForward without a matching StepBack must not take the count below zero, or the test
    // for zero would fail later.
    if (steppedBack > 0) --steppedBack;
    if (steppedBack == 0 && startupShowing && !isVisible()) show();
}

void TSplashScreen::ShowAbout() {
    // Must come before exec, whose show event picks the mask by this flag.
    SplashStartup = false;
    VerNum->setText(QString::fromStdString(FixedText(kVersionText) + " "));
    exec();
}

void TSplashScreen::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Ends the exec of ShowAbout. In start-up mode the click is swallowed and the window stays.
    if (!SplashStartup) accept();
}

void TSplashScreen::reject() {
    // Escape closes the about box, never the start-up picture.
    if (!SplashStartup) QDialog::reject();
}

} // namespace orvisto
