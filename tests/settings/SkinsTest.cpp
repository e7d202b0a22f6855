// The skin bitmap: loading from the skins/ folder, the rectangles its readers cut, small and empty
// skins, and the skins and splash pictures shipped in data/.
#include "TestSupport.h"

#include "platform/Paths.h"
#include "settings/Skins.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvisto {
namespace {

using test::TTempFolder;
using test::WriteFileBytes;

// The splash and shipped skin tests read straight from the source tree, so nothing here may write
// to it.
const std::string kDataFolder = ORVISTO_SOURCE_DIR "/data";

// Every pixel tells where it lies, so a picture shows which rectangle it was cut from.
QRgb Where(int x, int y) {
    // Red holds x modulo 256, green holds y and blue tells which block of 256 columns x is in.
    // Pixel (300, 100) becomes (44, 100, 101). Heights above 256 would repeat.
    return qRgb(x % 256, y, 100 + x / 256);
}

QImage PositionSkin(int width, int height) {
    // This format has no transparency, so pixel() returns full alpha and compares equal to the
    // result of qRgb.
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.setPixel(x, y, Where(x, y));
    return img;
}

// Blank means fully transparent, not white or black. A picture without pixels also passes, so the
// tests check sizes separately.
bool IsBlank(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0) return false;
    return true;
}

// Describes the first pixel of picture that is not the pixel of the skin at (left + x, top + y).
std::string MismatchFrom(const QImage& picture, int left, int top) {
    // An empty text means that everything matched; otherwise the failure message shows the first
    // wrong position. A picture that is too small would match as well, so callers check the size
    // first.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != Where(left + x, top + y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

// Gives each test its own program folder with a skins/ folder and leaves the empty bitmap of a
// fresh start behind.
class TSkinTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without its
    // folder.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.File("skins"))));
        SetProgramFolder(folder.Path());
        SkinBitmap() = QImage();
    }
    void TearDown() override {
        SetProgramFolder("");
        SkinBitmap() = QImage();
    }
    std::string SkinPath(const std::string& name) const { return folder.File("skins/" + name); }
    void WriteSkin(const std::string& name, const QImage& img) const {
        // A BMP keeps colours without loss, so the pixels read back can be compared exactly.
        ASSERT_TRUE(img.save(QString::fromStdString(SkinPath(name)), "BMP"));
    }

    TTempFolder folder;
};

// ---- LoadSkin ---------------------------------------------------------------------------------

TEST_F(TSkinTest, LoadingReadsTheNamedFileOfTheSkinsFolder) {
    WriteSkin("position.bmp", PositionSkin(kSkinWidth, kSkinHeight));
    EXPECT_TRUE(LoadSkin("position.bmp"));
    ASSERT_EQ(SkinBitmap().size(), QSize(kSkinWidth, kSkinHeight));
    EXPECT_EQ(SkinBitmap().pixel(300, 100), Where(300, 100));
    // A pixel near the far corner shows that the picture was read to its end. It should be (20,
    // 147, 102), since 532 is two blocks of 256 plus 20.
    EXPECT_EQ(SkinBitmap().pixel(532, 147), Where(532, 147));
}

TEST_F(TSkinTest, AFileThatCannotBeLoadedKeepsThePreviousPicture) {
    WriteSkin("first.bmp", PositionSkin(kSkinWidth, kSkinHeight));
    // The file starts like a bitmap but goes on as text, so it is the reading that has to fail,
    // not just a look at the first two letters.
    WriteFileBytes(SkinPath("broken.bmp"), "BM this is no bitmap");
    WriteFileBytes(SkinPath("empty.bmp"), "");
    ASSERT_TRUE(LoadSkin("first.bmp"));
    // QImage shares its data until one side changes, so this copy is cheap and stays as it is when
    // the current skin is replaced.
    const QImage before = SkinBitmap();

    for (const char* name : {"missing.bmp", "broken.bmp", "empty.bmp", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LoadSkin(name));
        EXPECT_EQ(SkinBitmap(), before);
    }
}

TEST_F(TSkinTest, AMissingSkinAtTheFirstStartLeavesEveryPictureBlank) {
    EXPECT_FALSE(LoadSkin("default.bmp"));
    EXPECT_TRUE(SkinBitmap().isNull());

    const QImage toolbar = ToolbarPicture(kNewBaseButton, kStateNormal);
    // A missing skin still gives pictures of the regular size, so buttons and cells keep their
    // dimensions and merely show nothing.
    EXPECT_EQ(toolbar.size(), QSize(27, 27));
    EXPECT_TRUE(IsBlank(toolbar));
    EXPECT_EQ(ButtonPicture(kButtonOk).size(), QSize(20, 20));
    EXPECT_TRUE(IsBlank(ButtonPicture(kButtonOk)));
    EXPECT_EQ(SmallButtonPicture(kSmallColSizing).size(), QSize(14, 14));
    EXPECT_EQ(MarkPicture(TMark::Lent).size(), QSize(24, 14));
    EXPECT_TRUE(IsBlank(MarkPicture(TMark::Lent)));
    EXPECT_EQ(MarkBackground(TMark::Row).alpha(), 0);
}

TEST_F(TSkinTest, ReadingAPreviewLeavesTheCurrentSkinAlone) {
    WriteSkin("current.bmp", PositionSkin(kSkinWidth, kSkinHeight));
    QImage other(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
    other.fill(qRgb(1, 2, 3));
    WriteSkin("other.bmp", other);
    ASSERT_TRUE(LoadSkin("current.bmp"));

    // The preview lives in its own image. The cutting functions have a form that takes the skin as
    // first argument, so a preview can be drawn without a change to the shared bitmap.
    const QImage preview = ReadSkin("other.bmp");
    EXPECT_EQ(preview.pixel(5, 5), qRgb(1, 2, 3));
    EXPECT_EQ(SkinBitmap().pixel(5, 5), Where(5, 5));
    EXPECT_EQ(ToolbarPicture(preview, kSetupButton, kStateHover).pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_TRUE(ReadSkin("missing.bmp").isNull());
}

// ---- The rectangles of the layout ---------------------------------------------------------------

struct TAreaCase {
    const char* what;
    // Lambdas without captures convert to plain function pointers, so the table needs no heavier
    // type.
    QImage (*cut)();
    int left, top, width, height;
};

// Pictures are separated by one pixel. A toolbar picture starts at 1 + 28 * button and 1 + 28 *
// state, so button 7 pressed, state 2, lies at (197, 57). Button pictures step by 21 from x = 1 at
// y = 113: number 7 starts at 148. The bottom row, at y = 134, holds two small buttons and the
// four marks, of which the row mark is narrower.
const TAreaCase kAreas[] = {
    {"toolbar 0, normal", [] { return ToolbarPicture(kNewBaseButton, kStateNormal); }, 1, 1, 27, 27},
    {"toolbar 1, hover", [] { return ToolbarPicture(kOpenBaseButton, kStateHover); }, 29, 29, 27, 27},
    {"toolbar 7, pressed", [] { return ToolbarPicture(kDelRecButton, kStatePressed); }, 197, 57, 27, 27},
    {"toolbar 17, disabled", [] { return ToolbarPicture(kColSetupButton, kStateDisabled); }, 477, 85, 27, 27},
    {"toolbar 18, disabled", [] { return ToolbarPicture(kSvodkaButton, kStateDisabled); }, 505, 85, 27, 27},
    {"button OK", [] { return ButtonPicture(kButtonOk); }, 1, 113, 20, 20},
    {"button Cancel", [] { return ButtonPicture(kButtonCancel); }, 22, 113, 20, 20},
    {"button clear", [] { return ButtonPicture(kButtonClear); }, 148, 113, 20, 20},
    {"button print", [] { return ButtonPicture(kButtonPrint); }, 190, 113, 20, 20},
    {"close current base", [] { return SmallButtonPicture(kSmallCloseBase); }, 1, 134, 14, 14},
    {"column sizing", [] { return SmallButtonPicture(kSmallColSizing); }, 16, 134, 14, 14},
    {"row mark", [] { return MarkPicture(TMark::Row); }, 31, 134, 14, 14},
    {"lent mark", [] { return MarkPicture(TMark::Lent); }, 46, 134, 24, 14},
    {"owner mark", [] { return MarkPicture(TMark::Owner); }, 71, 134, 24, 14},
    {"new mark", [] { return MarkPicture(TMark::New); }, 96, 134, 24, 14},
};

TEST_F(TSkinTest, EachReaderCutsItsRectangleOfTheLayout) {
    WriteSkin("position.bmp", PositionSkin(kSkinWidth, kSkinHeight));
    ASSERT_TRUE(LoadSkin("position.bmp"));
    for (const TAreaCase& area : kAreas) {
        SCOPED_TRACE(area.what);
        const QImage picture = area.cut();
        // The size check must be fatal and come first, because MismatchFrom looks only at pixels
        // the picture has.
        ASSERT_EQ(picture.size(), QSize(area.width, area.height));
        EXPECT_EQ(MismatchFrom(picture, area.left, area.top), "");
    }
}

TEST_F(TSkinTest, MarkBackgroundsAreTheirOwnPixels) {
    WriteSkin("position.bmp", PositionSkin(kSkinWidth, kSkinHeight));
    ASSERT_TRUE(LoadSkin("position.bmp"));
    // The background is the bottom left pixel of the mark's rectangle: x is its left edge, and y
    // is 134 + 14 - 1 = 147.
    const struct {
        TMark mark;
        int x;
    } cases[] = {{TMark::Row, 31}, {TMark::Lent, 46}, {TMark::Owner, 71}, {TMark::New, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(MarkBackground(c.mark), QColor(Where(c.x, 147)));
    }
}

TEST_F(TSkinTest, IndicesOutsideTheLayoutGiveBlankPictures) {
    // A full skin, so a wrong index would find real pixels (state 4 would reach the button row).
    WriteSkin("position.bmp", PositionSkin(kSkinWidth + 60, kSkinHeight + 40));
    ASSERT_TRUE(LoadSkin("position.bmp"));
    // Each call breaks one limit, at one past the end or at -1, while the other index stays valid,
    // so neither check can cover for the other.
    const QImage pictures[] = {ToolbarPicture(kToolbarButtonCount, 0), ToolbarPicture(-1, 0),
                               ToolbarPicture(0, kToolbarStateCount), ToolbarPicture(0, -1)};
    for (const QImage& picture : pictures) {
        EXPECT_EQ(picture.size(), QSize(27, 27));
        EXPECT_TRUE(IsBlank(picture));
    }
    EXPECT_TRUE(IsBlank(ButtonPicture(kButtonPictureCount)));
    EXPECT_EQ(ButtonPicture(-1).size(), QSize(20, 20));
    EXPECT_TRUE(IsBlank(SmallButtonPicture(kSmallButtonCount)));
    EXPECT_EQ(SmallButtonPicture(kSmallButtonCount).size(), QSize(14, 14));
}

TEST_F(TSkinTest, ASmallSkinGivesPartialAndBlankPictures) {
    // 40 x 140: the first toolbar column, part of the second, the first button pictures and the
    // top of the small buttons.
    WriteSkin("small.bmp", PositionSkin(40, 140));
    ASSERT_TRUE(LoadSkin("small.bmp"));

    // The disabled picture of the first button covers x 1 to 27 and y 85 to 111, fully inside 40 x
    // 140.
    const QImage inside = ToolbarPicture(kNewBaseButton, kStateDisabled);
    EXPECT_EQ(MismatchFrom(inside, 1, 85), "");

    // The second button starts at x = 29, so 11 of its 27 columns exist. Column 10 is skin column
    // 39, the last one, and column 11 must be transparent.
    const QImage partial = ToolbarPicture(kOpenBaseButton, kStateNormal);
    ASSERT_EQ(partial.size(), QSize(27, 27));
    EXPECT_EQ(partial.pixel(0, 0), Where(29, 1));
    EXPECT_EQ(partial.pixel(10, 26), Where(39, 27));
    EXPECT_EQ(qAlpha(partial.pixel(11, 0)), 0);
    EXPECT_EQ(qAlpha(partial.pixel(26, 26)), 0);

    // The small buttons start at y = 134, which leaves six rows: row 5 is the skin's last row,
    // 139, and row 6 lies outside.
    const QImage cut = SmallButtonPicture(kSmallCloseBase);
    EXPECT_EQ(cut.pixel(0, 5), Where(1, 139));
    EXPECT_EQ(qAlpha(cut.pixel(0, 6)), 0);

    EXPECT_TRUE(IsBlank(ToolbarPicture(kSvodkaButton, kStateNormal)));
    EXPECT_TRUE(IsBlank(ButtonPicture(kButtonPrint)));
    EXPECT_TRUE(IsBlank(MarkPicture(TMark::New)));
    EXPECT_EQ(MarkPicture(TMark::New).size(), QSize(24, 14));
    // Here x = 31 lies inside the skin but y = 147 does not. One coordinate outside is enough for
    // a transparent colour.
    EXPECT_EQ(MarkBackground(TMark::Row).alpha(), 0);
}

TEST(SkinGlyph, CutsAwayTheColourOfTheBottomLeftPixel) {
    QImage glyph(4, 3, QImage::Format_RGB32);
    glyph.fill(qRgb(240, 240, 240));
    glyph.setPixel(1, 1, qRgb(10, 20, 30));
    // This pixel differs from the background by one step of blue and must stay, so the comparison
    // is exact, without tolerance.
    glyph.setPixel(2, 1, qRgb(240, 240, 241));
    const QImage out = TransparentGlyph(glyph);
    EXPECT_EQ(out.pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(out.pixel(2, 1), qRgb(240, 240, 241));
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(3, 2)), 0);
    // A null glyph has no bottom left pixel to read and must come back null.
    EXPECT_TRUE(TransparentGlyph(QImage()).isNull());
}

// ---- Shipped artwork ----------------------------------------------------------------------------

std::vector<std::string> ShippedSkins() {
    std::vector<std::string> names;
    const QStringList files = QDir(QString::fromStdString(kDataFolder + "/skins"))
                                  .entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    for (const QString& f : files) names.push_back(f.toStdString());
    return names;
}

class TShippedSkin : public ::testing::Test {
protected:
    void SetUp() override { SetProgramFolder(kDataFolder); }
    void TearDown() override {
        SetProgramFolder("");
        SkinBitmap() = QImage();
    }
};

// A missing or empty folder would give an empty list, and the loop of the next test would then
// pass without checking anything. This test fails in that case.
TEST_F(TShippedSkin, TheDefaultSkinAndAnotherAreShipped) {
    const std::vector<std::string> names = ShippedSkins();
    EXPECT_NE(std::find(names.begin(), names.end(), "default.bmp"), names.end());
    EXPECT_GE(names.size(), 2u);
}

TEST_F(TShippedSkin, EachLoadsWithTheFullLayoutAndDistinctStates) {
    for (const std::string& name : ShippedSkins()) {
        SCOPED_TRACE(name);
        const std::string bytes = test::ReadFileBytes(kDataFolder + "/skins/" + name);
        // The length check protects the read of byte 28, which is the low byte of the bits per
        // pixel in a BMP header.
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(int(static_cast<unsigned char>(bytes[28])), 24) << "bits per pixel";

        ASSERT_TRUE(LoadSkin(name));
        // A skin may be larger than the layout, since its readers cut fixed rectangles from the
        // top left.
        EXPECT_GE(SkinBitmap().width(), kSkinWidth);
        EXPECT_GE(SkinBitmap().height(), kSkinHeight);
        for (int b = 0; b < kToolbarButtonCount; ++b) {
            SCOPED_TRACE(b);
            const QImage normal = ToolbarPicture(b, kStateNormal);
            // A state that looks like another would give the user no feedback. Each state is
            // compared with the normal one, and pressed also with hover, because the two follow
            // each other under the mouse.
            EXPECT_NE(ToolbarPicture(b, kStateDisabled), normal);
            EXPECT_NE(ToolbarPicture(b, kStateHover), normal);
            EXPECT_NE(ToolbarPicture(b, kStatePressed), normal);
            EXPECT_NE(ToolbarPicture(b, kStatePressed), ToolbarPicture(b, kStateHover));
            // The toolbar panel can take the gap colour and meet the pictures without a seam.
            EXPECT_EQ(QColor(normal.pixel(0, 0)), ToolbarBackground());
        }
        for (int k = 0; k < kButtonPictureCount; ++k) {
            SCOPED_TRACE(k);
            const QImage glyph = ButtonPicture(k);
            // Were no pixel cut away, the two pictures would be equal. Both sides are in a format
            // with alpha, so the difference is the transparency.
            EXPECT_NE(TransparentGlyph(glyph), glyph.convertToFormat(QImage::Format_ARGB32))
                << "a glyph needs a background colour to cut away";
        }
        // Starting b after a compares each pair once, six in all. The row mark differs from the
        // others by its width alone; for the other three the pixels decide.
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) EXPECT_NE(MarkPicture(TMark(a)), MarkPicture(TMark(b)));
    }
}

TEST(ShippedSplash, PicturesHaveTheirSizesAndBackgrounds) {
    const QString folder = QString::fromStdString(kDataFolder + "/splash/");
    const QImage startup(folder + QStringLiteral("startup.bmp"));
    const QImage mask(folder + QStringLiteral("about-mask.bmp"));
    const QImage caption(folder + QStringLiteral("caption.bmp"));
    // The sizes are fatal checks because the loops below read fixed pixels.
    ASSERT_EQ(startup.size(), QSize(435, 164));
    ASSERT_EQ(mask.size(), QSize(450, 196));
    // The size matches the area tested in the mask further down: x from 88 to 303 and y from 148
    // to 169.
    ASSERT_EQ(caption.size(), QSize(216, 22));
    EXPECT_EQ(mask.depth(), 1);

    // The start-up picture's background is the window's colour, so the about box shows it seamlessly.
    const QRgb back = startup.pixel(0, 0);
    EXPECT_EQ(back, qRgb(150, 140, 140));
    // The caption's bottom left pixel has the background colour too, so it can be placed on the
    // window without a visible edge.
    EXPECT_EQ(caption.pixel(0, 21), back);
    // The version label lies on background at start-up and inside the about box's shape.
    for (int y = 124; y < 146; ++y)
        for (int x = 16; x < 136; ++x) {
            ASSERT_EQ(startup.pixel(x, y), back) << x << ", " << y;
            // The mask's corner pixel stands for the outside of the shape, so a pixel that differs
            // from it lies inside, whichever of the two values means inside.
            ASSERT_NE(mask.pixel(x, y), mask.pixel(0, 0)) << x << ", " << y;
        }
    // The caption lies inside the about box's shape.
    for (int y = 148; y < 170; ++y)
        for (int x = 88; x < 304; ++x) ASSERT_NE(mask.pixel(x, y), mask.pixel(0, 0)) << x << ", " << y;
    // Both shapes keep something to show.
    EXPECT_NE(startup.pixel(200, 70), back);
    EXPECT_NE(mask.pixel(200, 70), mask.pixel(0, 0));
}

} // namespace
} // namespace orvisto
