#pragma once
// The skin: one program-wide bitmap out of which every window copies its toolbar pictures, button
// glyphs, the header's two small buttons and the record list's marks. The layout of the bitmap is
// fixed; the readers here are the only code that knows its coordinates.

#include <QColor>
#include <QImage>
#include <QRect>

#include <string>

namespace orvisto {

// The toolbar's buttons, numbered as the main window keeps them (not in their left-to-right order).
enum TToolbarButton : int {
    kNewBaseButton = 0,
    kOpenBaseButton = 1,
    kSaveAsButton = 2,
    kPasswordButton = 3,
    kPrintButton = 4,
    kAddRecButton = 5,
    kEditRecButton = 6,
    kDelRecButton = 7,
    kCloneRecButton = 8,
    kDebtButton = 9,
    kReturnButton = 10,
    kFilterButton = 11,
    kMagButton = 12,
    kDictButton = 13,
    kContactButton = 14,
    kSetupButton = 15,
    kExitButton = 16,
    kColSetupButton = 17,
    kSvodkaButton = 18,
    kToolbarButtonCount = 19
};

// States of a toolbar button; each has its own row of pictures.
enum TToolbarState : int {
    kStateNormal = 0,
    kStateHover = 1,
    kStatePressed = 2,
    kStateDisabled = 3,
    kToolbarStateCount = 4
};

// The 20 x 20 pictures of the dialogs' buttons.
enum TButtonPicture : int {
    kButtonOk = 0,
    kButtonCancel = 1,
    kButtonAdd = 2,
    kButtonDelete = 3,
    kButtonImport = 4,
    kButtonMoveDown = 5,
    kButtonMoveUp = 6,
    kButtonClear = 7,
    kButtonSendMail = 8,
    kButtonPrint = 9,
    kButtonPictureCount = 10
};

// The 14 x 14 glyphs of the header panel's two flat buttons.
enum TSmallButton : int {
    kSmallCloseBase = 0, // CloseCurrentBase
    kSmallColSizing = 1, // ColSizing
    kSmallButtonCount = 2
};

// The marks of the record list: the row mark of column 0 and the three state marks of column 1.
enum class TMark { Row, Lent, Owner, New };

constexpr int kToolbarPictureSize = 27;
constexpr int kButtonPictureSize = 20;
constexpr int kSmallButtonSize = 14;
constexpr int kMarkHeight = 14;
constexpr int kRowMarkWidth = 14;
constexpr int kStateMarkWidth = 24;
// A bitmap of at least this size holds every area of the layout (the toolbar's 19 cells with their
// 1-pixel gaps set the width, the marks' bottom row the height).
constexpr int kSkinWidth = 1 + 28 * kToolbarButtonCount;
constexpr int kSkinHeight = 148;

// The program-wide skin bitmap: empty at start, then the last skin loaded successfully.
QImage& SkinBitmap();

// Loads fileName from the skins/ folder of the program folder into SkinBitmap. A missing or
// unreadable file leaves the previous picture in place and gives false; no message is shown.
bool LoadSkin(const std::string& fileName);
// The picture of fileName in the skins/ folder as LoadSkin would take it, without making it current
// (the settings dialog's preview); a null image when the file is missing or unreadable.
QImage ReadSkin(const std::string& fileName);

// The areas of the layout. Indices outside their range give an empty rectangle.
QRect ToolbarRect(int button, int state);
QRect ButtonRect(int k);
QRect SmallButtonRect(int which);
QRect MarkRect(TMark mark);
QPoint MarkBackgroundPoint(TMark mark);

// Pictures cut out of a skin. The result always has the area's size; the parts of an area that lie
// outside the bitmap (a small or empty skin, an index out of range) are transparent.
QImage ToolbarPicture(const QImage& skin, int button, int state);
QImage ButtonPicture(const QImage& skin, int k);
QImage SmallButtonPicture(const QImage& skin, int which);
QImage MarkPicture(const QImage& skin, TMark mark);
// The colour of a list cell that shows the mark; transparent when the pixel lies outside the skin.
QColor MarkBackground(const QImage& skin, TMark mark);

// The same readers on the program-wide SkinBitmap.
QImage ToolbarPicture(int button, int state);
QImage ButtonPicture(int k);
QImage SmallButtonPicture(int which);
QImage MarkPicture(TMark mark);
QColor MarkBackground(TMark mark);

// The colour of the bitmap's top-left pixel, which lies in the gap around the toolbar cells; the
// shipped skins paint it in the toolbar's background so the toolbar panel can take the same colour.
// Transparent for an empty skin.
QColor ToolbarBackground(const QImage& skin);
QColor ToolbarBackground();

// A glyph whose pixels of its bottom-left pixel's colour are made transparent, the way button glyphs
// of this program's pictures mark their background.
QImage TransparentGlyph(const QImage& picture);

} // namespace orvisto
