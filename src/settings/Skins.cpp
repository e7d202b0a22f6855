/*
 * Reads skin pictures from the skins folder, holds one of them as the program's current skin and
 * cuts the single pictures and background colours out of a skin at fixed positions. The functions
 * taking a skin work on any picture, for instance a previewed one; their namesakes without it pass
 * SkinBitmap(), which LoadSkin replaces. An index out of range gives an empty rectangle, which Cut
 * turns into a fully transparent picture of the usual size, so callers need no check of their own.
 */
#include "settings/Skins.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QString>

namespace orvisto {

namespace {

// Copies the part of area that lies inside skin; the rest stays transparent.
QImage Cut(const QImage& skin, const QRect& area, QSize size) {
    // The result has the requested size even when the skin is missing or too small.
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    if (area.isEmpty() || skin.isNull()) return out;
    // With a skin 100 pixels wide and an area starting at x 85, only columns 85 to 99 are read;
    // they land in columns 0 to 14 of the result.
    const QRect inside = area.intersected(skin.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y - area.top()));
        for (int x = inside.left(); x <= inside.right(); ++x) line[x - area.left()] = skin.pixel(x, y);
    }
    return out;
}

QColor PixelOf(const QImage& skin, QPoint at) {
    // QImage::pixel may only be asked for positions inside the picture, hence the test first.
    if (skin.isNull() || !skin.rect().contains(at)) return QColor(Qt::transparent);
    return QColor::fromRgba(skin.pixel(at));
}

} // namespace

QImage& SkinBitmap() {
    // Created null at the first call and shared from then on; the reference lets LoadSkin replace
    // it in place.
    static QImage bitmap;
    return bitmap;
}

QImage ReadSkin(const std::string& fileName) {
    const std::string folder = ProgramFolder() + "skins/";
    const std::string name = FileNameInFolder(folder, fileName);
    if (name.empty()) return QImage();
    // Read from the opened file: a FIFO or a device of that name is refused, never waited on.
    const auto file = OpenRegularFileForReading(folder + name);
    if (!file) return QImage();
    // The reader only borrows the file, which must stay open until read() is done.
    QImageReader reader(file.get());
    QImage image = reader.read();
    if (image.isNull()) return QImage();
    // One of two formats whatever the file's depth, so pixel reads during painting are cheap.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool LoadSkin(const std::string& fileName) {
    // Reads into a local picture first, so a failed read leaves the current skin in use.
    QImage image = ReadSkin(fileName);
    if (image.isNull()) return false;
    // Marking every colour palette-relative matters only on palette displays; Qt has none, so the
    // pixels are taken as they are.
    SkinBitmap() = std::move(image);
    return true;
}

// Pictures lie 28 pixels apart after a margin of 1, buttons across and states down: button 2 in
// state 1 starts at x 57, y 29.
QRect ToolbarRect(int button, int state) {
    if (button < 0 || button >= kToolbarButtonCount || state < 0 || state >= kToolbarStateCount)
        return QRect();
    return QRect(1 + 28 * button, 1 + 28 * state, kToolbarPictureSize, kToolbarPictureSize);
}

QRect ButtonRect(int k) {
    if (k < 0 || k >= kButtonPictureCount) return QRect();
    // One row at y 113 with a step of 21, so picture 3 starts at x 64.
    return QRect(1 + 21 * k, 113, kButtonPictureSize, kButtonPictureSize);
}

QRect SmallButtonRect(int which) {
    if (which < 0 || which >= kSmallButtonCount) return QRect();
    return QRect(which == kSmallCloseBase ? 1 : 16, 134, kSmallButtonSize, kSmallButtonSize);
}

QRect MarkRect(TMark mark) {
    switch (mark) {
    case TMark::Row:
        return QRect(31, 134, kRowMarkWidth, kMarkHeight);
    case TMark::Lent:
        return QRect(46, 134, kStateMarkWidth, kMarkHeight);
    case TMark::Owner:
        return QRect(71, 134, kStateMarkWidth, kMarkHeight);
    case TMark::New:
        return QRect(96, 134, kStateMarkWidth, kMarkHeight);
    }
    // Reached only by a value that is none of the enumerators.
    return QRect();
}

QPoint MarkBackgroundPoint(TMark mark) {
    // The bottom-left pixel of each mark's own area.
    return QPoint(MarkRect(mark).left(), 147);
}

QImage ToolbarPicture(const QImage& skin, int button, int state) {
    return Cut(skin, ToolbarRect(button, state), QSize(kToolbarPictureSize, kToolbarPictureSize));
}

QImage ButtonPicture(const QImage& skin, int k) {
    return Cut(skin, ButtonRect(k), QSize(kButtonPictureSize, kButtonPictureSize));
}

QImage SmallButtonPicture(const QImage& skin, int which) {
    return Cut(skin, SmallButtonRect(which), QSize(kSmallButtonSize, kSmallButtonSize));
}

QImage MarkPicture(const QImage& skin, TMark mark) {
    const QRect area = MarkRect(mark);
    return Cut(skin, area, area.size());
}

QColor MarkBackground(const QImage& skin, TMark mark) {
    return PixelOf(skin, MarkBackgroundPoint(mark));
}

QImage ToolbarPicture(int button, int state) {
    return ToolbarPicture(SkinBitmap(), button, state);
}
QImage ButtonPicture(int k) {
    return ButtonPicture(SkinBitmap(), k);
}
QImage SmallButtonPicture(int which) {
    return SmallButtonPicture(SkinBitmap(), which);
}
QImage MarkPicture(TMark mark) {
    return MarkPicture(SkinBitmap(), mark);
}
QColor MarkBackground(TMark mark) {
    return MarkBackground(SkinBitmap(), mark);
}

QColor ToolbarBackground(const QImage& skin) {
    return PixelOf(skin, QPoint(0, 0));
}
QColor ToolbarBackground() {
    return ToolbarBackground(SkinBitmap());
}

// Takes the bottom-left pixel as the background and clears every pixel of exactly that value,
// including those enclosed by the drawing; near shades stay.
QImage TransparentGlyph(const QImage& picture) {
    if (picture.isNull()) return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1);
    // A corner that is already transparent means there is no background colour to remove.
    if (qAlpha(key) == 0) return out;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

} // namespace orvisto
