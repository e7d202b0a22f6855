// The settings dialog's rules without its window: controls loaded inside their bounds and stored
// back, the enabling rules, the skin and language lists with their damaged entries, the change
// flags of OK, and the sample grid of the skin preview.
#include "TestSupport.h"

#include "platform/Paths.h"
#include "settings/Settings.h"
#include "settings/SetupDialog.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvisto {
namespace {

using test::TTempFolder;
using test::WriteFileBytes;

// The macro must expand to a string literal, as the compiler joins it with the text after it.
const std::string kData = ORVISTO_SOURCE_DIR "/data";

// A program folder with the shipped skins and languages plus the damaged files users leave behind.
class TSetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders have to exist first, because neither QFile::copy nor QImage::save creates
        // them.
        for (const char* sub : {"skins", "languages"})
            QDir().mkpath(QString::fromStdString(folder.File(sub)));
        Copy(kData + "/skins/default.bmp", "skins/default.bmp");
        Copy(kData + "/skins/graphite.bmp", "skins/graphite.bmp");
        WriteFileBytes(folder.File("skins/notapicture.bmp"), "this is text, not a bitmap");
        // A real bitmap, though far smaller than a skin. It is still offered in the list, as being
        // readable is what counts there.
        QImage small(10, 10, QImage::Format_RGB32);
        small.fill(Qt::red);
        small.save(QString::fromStdString(folder.File("skins/small.bmp")), "BMP");
        // The content is a good skin, so if this file is left out, it is because of the leading
        // dot in its name. The folder below likewise has a fitting name but is no file.
        Copy(kData + "/skins/graphite.bmp", "skins/.hidden.bmp");
        QDir().mkpath(QString::fromStdString(folder.File("skins/folder.bmp")));

        Copy(kData + "/languages/russian.lng", "languages/russian.lng");
        // Stored as "english.lng" in the settings, written in another case on disk.
        Copy(kData + "/languages/english.lng", "languages/English.LNG");
        WriteFileBytes(folder.File("languages/noheader.lng"), "LanguageName = Nameless\nMenuBase = Base\n");
        WriteFileBytes(folder.File("languages/cp1251.lng"),
                       "LanguageName = \xD0\xF3\xF1\xF1\xEA\xE8\xE9\nCopyright = x\n");
        // Skins and languages are looked up by bare name in this folder, so it has to be set
        // before LoadLanguage runs.
        SetProgramFolder(folder.Path());
        // The program's skin is shared by all tests in the process. Starting it empty lets a test
        // tell whether the dialog has loaded one.
        SkinBitmap() = QImage();
        LoadLanguage("russian.lng");
    }
    void TearDown() override {
        // Folder, skin and texts are global and outlive the fixture, and the temporary folder is
        // about to go, so all three are reset.
        SetProgramFolder("");
        SkinBitmap() = QImage();
        LanguageTexts().Clear();
    }
    void Copy(const std::string& from, const std::string& to) {
        // A failed ASSERT leaves just this helper and not the SetUp that called it. The test is
        // still marked as failed, but the remaining setup steps run on.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(from), QString::fromStdString(folder.File(to))));
    }
    static std::vector<std::string> LanguageFiles(const TSetupDialogState& state) {
        std::vector<std::string> files;
        for (const TLanguageChoice& l : state.Languages()) files.push_back(l.fileName);
        return files;
    }

    TTempFolder folder;
};

TEST_F(TSetupDialogTest, NumberFieldsShowAndStoreValuesInsideTheirBounds) {
    struct TCase {
        int32_t TSetup::*field;
        int32_t TSetupDialogState::*control;
        int32_t stored, shown;
    };
    // Together the cases give the limits: 10 to 90 minutes, 1 to 99 days for new records, 1 to 999
    // days for debts and 1 to 1024 for the log.
    const TCase cases[] = {
        {&TSetup::AutoSaveMinutes, &TSetupDialogState::ASMinutes, 95, 90},
        {&TSetup::AutoSaveMinutes, &TSetupDialogState::ASMinutes, 3, 10},
        {&TSetup::AutoSaveMinutes, &TSetupDialogState::ASMinutes, 45, 45},
        {&TSetup::NewCDSignDays, &TSetupDialogState::NewRecDays, -4, 1},
        {&TSetup::NewCDSignDays, &TSetupDialogState::NewRecDays, 100, 99},
        {&TSetup::DebtWarningDays, &TSetupDialogState::DebtReminderDays, -1, 1},
        {&TSetup::DebtWarningDays, &TSetupDialogState::DebtReminderDays, 5000, 999},
        {&TSetup::LogMaxSizeLimit, &TSetupDialogState::RxLogLimit, 0, 1},
        {&TSetup::LogMaxSizeLimit, &TSetupDialogState::RxLogLimit, 2048, 1024},
    };
    for (const TCase& c : cases) {
        TSetup setup;
        setup.*c.field = c.stored;
        TSetupDialogState state;
        state.Load(setup);
        EXPECT_EQ(state.*c.control, c.shown) << c.stored;
        // Nothing was changed between Load and Store, yet the limited value reaches the settings:
        // pressing OK alone turns a stored 95 into 90.
        state.Store(setup);
        EXPECT_EQ(setup.*c.field, c.shown) << c.stored;
    }
}

TEST_F(TSetupDialogTest, OkStoresEveryControlAndKeepsWhatTheDialogDoesNotShow) {
    TSetup setup;
    // This field and the two below have no control in the dialog state. Store has to write into
    // the existing record and not build a new one, or they would fall back to their defaults.
    setup.TableFont = RgbColour(1, 2, 3);
    setup.UseWildCards = false;
    setup.VerticalSplitter = 222;
    TSetupDialogState state;
    state.Load(setup);
    state.OpenBases = false;
    state.CnfExit = false;
    state.ShowHints = 2;
    state.DoubleClickAction = 6;
    state.ShowImages = false;
    state.DebtReminder = true;
    state.DebtReminderDays = 30;
    state.cbLogFileLimited = false;
    state.Store(setup);
    EXPECT_FALSE(setup.SaveBaseList);
    EXPECT_FALSE(setup.ConfirmExiting);
    EXPECT_EQ(setup.ShowHints, 2);
    EXPECT_EQ(setup.DoubleClickAction, 6);
    EXPECT_FALSE(setup.ShowPicture);
    EXPECT_TRUE(setup.DebtWarnings);
    EXPECT_EQ(setup.DebtWarningDays, 30);
    EXPECT_FALSE(setup.LogLimited);
    EXPECT_EQ(setup.TableFont, RgbColour(1, 2, 3));
    EXPECT_FALSE(setup.UseWildCards);
    EXPECT_EQ(setup.VerticalSplitter, 222);
    // The record names the default skin and language, and both stay selected, so OK on other
    // controls reports no change for either.
    EXPECT_FALSE(setup.SkinChanged);
    EXPECT_FALSE(setup.LanguageChanged);
}

TEST_F(TSetupDialogTest, ImpossibleChoicesFromTheFileShowAsTheNearestChoice) {
    TSetup setup;
    setup.ShowHints = 7;
    setup.DoubleClickAction = -3;
    TSetupDialogState state;
    state.Load(setup);
    // The choices end at 2, so 7 shows as 2, and a negative number shows as the first choice.
    // LoadSettings keeps such numbers as read, so the limiting has to happen here.
    EXPECT_EQ(state.ShowHints, 2);
    EXPECT_EQ(state.DoubleClickAction, 0);
}

TEST_F(TSetupDialogTest, EnablingRulesFollowTheirCheckBoxes) {
    TSetup setup;
    setup.SaveFilters = true;
    TSetupDialogState state;
    state.Load(setup);
    EXPECT_TRUE(state.LoadFiltersEnabled());
    // Unchecking OpenBases disables LoadFilters, whose mark is still stored.
    state.OpenBases = false;
    EXPECT_FALSE(state.LoadFiltersEnabled());
    state.Store(setup);
    EXPECT_TRUE(setup.SaveFilters);
    EXPECT_FALSE(setup.SaveBaseList);

    // The two log controls form a chain: the limit box depends on the log box, and the size field
    // needs both to be checked.
    state.cbLogFile = true;
    state.cbLogFileLimited = true;
    EXPECT_TRUE(state.LogLimitedEnabled());
    EXPECT_TRUE(state.LogLimitEnabled());
    state.cbLogFile = false;
    EXPECT_FALSE(state.LogLimitedEnabled());
    EXPECT_FALSE(state.LogLimitEnabled()); // both boxes count, not only the one beside it
    state.cbLogFile = true;
    state.cbLogFileLimited = false;
    EXPECT_FALSE(state.LogLimitEnabled());

    state.AutoSave = false;
    state.NewRecShow = false;
    state.DebtReminder = false;
    EXPECT_FALSE(state.ASMinutesEnabled());
    EXPECT_FALSE(state.NewRecDaysEnabled());
    EXPECT_FALSE(state.DebtReminderDaysEnabled());
}

TEST_F(TSetupDialogTest, SkinListOffersReadablePlainBitmapsAndSelectsTheStoredOneWithoutCase) {
    TSetup setup;
    setup.Skin = "GRAPHITE.bmp";
    TSetupDialogState state;
    state.Load(setup);
    // The list is sorted. The text file, the hidden file and the folder are left out although
    // their names end in .bmp.
    EXPECT_EQ(state.Skins(), (std::vector<std::string>{"default.bmp", "graphite.bmp", "small.bmp"}));
    ASSERT_EQ(state.SelectedSkin(), 1);
    EXPECT_FALSE(state.PreviewSkin().isNull());
    // The preview is the previewed skin's, not the program's (still empty here).
    EXPECT_TRUE(SkinBitmap().isNull());
    // The sample buttons are cut from the previewed skin in their normal state, so choosing
    // another skin in the list changes them before OK is pressed.
    EXPECT_EQ(state.PreviewPicture(0), ToolbarPicture(state.PreviewSkin(), kNewBaseButton, kStateNormal));
    EXPECT_EQ(state.PreviewPicture(3), ToolbarPicture(state.PreviewSkin(), kColSetupButton, kStateNormal));
}

TEST_F(TSetupDialogTest, SkinInUseSetsNoFlagAndAnotherIsLoadedAndFlagged) {
    TSetup setup;
    // Differs from the file name in letter case alone. That selects the same skin, so OK corrects
    // the stored name but neither loads the skin nor sets the flag.
    setup.Skin = "Default.BMP";
    TSetupDialogState state;
    state.Load(setup);
    ASSERT_EQ(state.SelectedSkin(), 0);
    state.Store(setup);
    EXPECT_FALSE(setup.SkinChanged);
    EXPECT_EQ(setup.Skin, "default.bmp") << "the name the file has";
    EXPECT_TRUE(SkinBitmap().isNull()); // nothing reloaded

    state.SelectSkin(1);
    // Selecting changes just the preview. It is Store that loads the skin into the program's
    // bitmap, and the new name and the flag follow from that.
    state.Store(setup);
    EXPECT_TRUE(setup.SkinChanged);
    EXPECT_EQ(setup.Skin, "graphite.bmp");
    EXPECT_EQ(SkinBitmap(), ReadSkin("graphite.bmp"));
}

TEST_F(TSetupDialogTest, LanguageAndSkinStoredInAnotherLetterCaseAreFoundAndOkStoresTheirNames) {
    // As settings files of the older platform carry them.
    struct TCase {
        const char* language;
        const char* skin;
    };
    LoadLanguage("English.LNG"); // the name on disk
    const std::string english = LangText("MenuBase");
    // LangText returns the key itself when it has no text for it, so this makes sure that a real
    // text was loaded to compare with.
    ASSERT_NE(english, "MenuBase");
    for (const TCase& c : {TCase{"ENGLISH.LNG", "GRAPHITE.BMP"}, TCase{"english.lng", "Graphite.bmp"},
                           TCase{"English.LNG", "graphite.bmp"}}) {
        SCOPED_TRACE(c.language);
        TSetup setup;
        setup.Language = c.language;
        setup.Skin = c.skin;
        LoadLanguage(setup.Language);
        EXPECT_EQ(LangText("MenuBase"), english);
        ASSERT_TRUE(LoadSkin(setup.Skin));
        EXPECT_EQ(SkinBitmap(), ReadSkin("graphite.bmp"));
        EXPECT_TRUE(ReadLanguageHeader(setup.Language).isLanguage);

        TSetupDialogState state;
        state.Load(setup);
        state.Store(setup);
        // The stored name takes the spelling on disk, while the change flags stay off because the
        // same files are still in use.
        EXPECT_EQ(setup.Language, "English.LNG");
        EXPECT_EQ(setup.Skin, "graphite.bmp");
        EXPECT_FALSE(setup.LanguageChanged);
        EXPECT_FALSE(setup.SkinChanged);
        // Goes back to Russian, so the next case gets the English text just by finding the file
        // itself and not from texts left over.
        LoadLanguage("russian.lng");
    }
    // A name no file has in any letter case still loads nothing.
    LoadLanguage("ENGLISH.TXT");
    // The Russian texts loaded at the end of the loop are gone too: a load that finds no file
    // leaves no texts, and the key comes back.
    EXPECT_EQ(LangText("MenuBase"), "MenuBase");
    EXPECT_FALSE(LoadSkin("GRAPHITE.PNG"));
}

TEST(FileNameInFolderTest, ExactNameFirstThenAnyLetterCase) {
    TTempFolder folder;
    WriteFileBytes(folder.File("Mixed.Lng"), "x");
    // Two names that differ in letter case alone need a file system that tells them apart. On one
    // that does not, the second write would replace the first file.
    WriteFileBytes(folder.File("twice.bmp"), "x");
    WriteFileBytes(folder.File("TWICE.bmp"), "x");
    QDir().mkpath(QString::fromStdString(folder.File("FOLDER.LNG")));
    // The folder is passed with its closing slash.
    const std::string dir = folder.Path() + "/";
    struct TCase {
        const char* name;
        const char* found;
    };
    // An exact match wins, so "TWICE.bmp" and "twice.bmp" each find themselves. The result is the
    // name on disk and not the one asked for, and it is empty if nothing fits, a folder of that
    // name included.
    const TCase cases[] = {
        {"Mixed.Lng", "Mixed.Lng"}, {"MIXED.LNG", "Mixed.Lng"},
        {"mixed.lng", "Mixed.Lng"}, {"TWICE.bmp", "TWICE.bmp"},
        {"twice.bmp", "twice.bmp"}, {"missing.lng", ""},
        {"folder.lng", ""},         {"", ""},
        {"../Mixed.Lng", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(FileNameInFolder(dir, c.name), c.found) << c.name;
    EXPECT_EQ(FileNameInFolder(dir + "none/", "Mixed.Lng"), "");
}

TEST_F(TSetupDialogTest, SkinThatVanishedBeforeOkKeepsTheSkinInUse) {
    TSetup setup;
    TSetupDialogState state;
    state.Load(setup);
    state.SelectSkin(1);
    // The list and the preview were read before this, so the dialog still offers the skin. The
    // loss shows when Store tries to load it.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.File("skins/graphite.bmp"))));
    state.Store(setup);
    // The name is changed only after the skin has loaded, so the settings never point to the file
    // that has gone.
    EXPECT_EQ(setup.Skin, "default.bmp");
    EXPECT_FALSE(setup.SkinChanged);
}

TEST_F(TSetupDialogTest, NoSkinsNoPreviewAndOkKeepsTheSetting) {
    QDir(QString::fromStdString(folder.File("skins"))).removeRecursively();
    TSetup setup;
    setup.Skin = "mine.bmp";
    TSetupDialogState state;
    state.Load(setup);
    EXPECT_TRUE(state.Skins().empty());
    // With no skin files nothing can be selected, and Store must treat -1 as leaving the setting
    // alone and not as an index into the empty list.
    EXPECT_EQ(state.SelectedSkin(), -1);
    EXPECT_TRUE(state.PreviewSkin().isNull());
    EXPECT_TRUE(state.PreviewPicture(0).isNull());
    state.Store(setup);
    EXPECT_EQ(setup.Skin, "mine.bmp");
    EXPECT_FALSE(setup.SkinChanged);
}

TEST_F(TSetupDialogTest, LanguageListOffersLanguageFilesAndSelectsTheStoredOneWithoutCase) {
    TSetup setup;
    setup.Language = "english.lng";
    TSetupDialogState state;
    state.Load(setup);
    // No header, or a header in an 8-bit code page: not offered.
    EXPECT_EQ(LanguageFiles(state), (std::vector<std::string>{"English.LNG", "russian.lng"}));
    ASSERT_EQ(state.SelectedLanguage(), 0);
    EXPECT_EQ(state.Languages()[0].languageName, "English");
    EXPECT_EQ(state.AuthorText(), "Orvisto team");
    state.SelectLanguage(1);
    EXPECT_EQ(state.AuthorText(), "Команда Orvisto");
    // -1 is a valid selection, the one an unknown stored language leads to, and it has no author
    // to show.
    state.SelectLanguage(-1);
    EXPECT_EQ(state.AuthorText(), "");
}

TEST_F(TSetupDialogTest, LanguageChangeLoadsTheTextsAndSetsTheFlag) {
    TSetup setup; // russian.lng
    TSetupDialogState state;
    state.Load(setup);
    ASSERT_EQ(state.SelectedLanguage(), 1);
    // The stored language is still the selected one, so this OK sets no flag. The second OK, after
    // the selection has moved, loads the other texts at once.
    state.Store(setup);
    EXPECT_FALSE(setup.LanguageChanged);
    EXPECT_EQ(LangText("MenuBase"), "&База");

    state.SelectLanguage(0);
    state.Store(setup);
    EXPECT_TRUE(setup.LanguageChanged);
    EXPECT_EQ(setup.Language, "English.LNG");
    EXPECT_EQ(LangText("MenuBase"), "&Catalogue");
}

TEST_F(TSetupDialogTest, UnknownStoredLanguageSelectsNothingAndOkKeepsIt) {
    TSetup setup;
    setup.Language = "klingon.lng";
    TSetupDialogState state;
    state.Load(setup);
    EXPECT_EQ(state.SelectedLanguage(), -1);
    EXPECT_EQ(state.AuthorText(), "");
    state.Store(setup);
    // The name stays in the settings although no such file is there, so the choice takes effect
    // again if the file comes back.
    EXPECT_EQ(setup.Language, "klingon.lng");
    EXPECT_FALSE(setup.LanguageChanged);
}

TEST_F(TSetupDialogTest, SampleGridPaintsLikeTheListWithThePreviewedSkinsMarks) {
    TSetup setup;
    // The owner and debtor rows get four different colours, so a mix-up of rows, or of font and
    // background, cannot pass unnoticed.
    setup.TableOwnerBackGround = RgbColour(0, 200, 0);
    setup.TableDebtorBackGround = RgbColour(200, 0, 0);
    setup.TableOwnerFont = RgbColour(0, 0, 9);
    setup.TableDebtorFont = RgbColour(9, 0, 0);
    TSetupDialogState state;
    state.Load(setup);

    // The arguments are column and then row, with row 0 as the heading. The colours come from the
    // record passed in, so the sample can show settings that are not stored yet.
    const TCellPaint heading = state.SampleCell(setup, 2, 0);
    EXPECT_EQ(heading.text, "Название диска"); // the sample titles speak the interface language
    EXPECT_TRUE(heading.bold);
    EXPECT_EQ(heading.font, setup.TableHeaderFont);
    EXPECT_EQ(heading.brush.value, setup.TableHeaderBackGround);

    const TCellPaint lent = state.SampleCell(setup, 2, 3);
    EXPECT_EQ(lent.text, "Рок-клипы");
    EXPECT_EQ(lent.brush.value, setup.TableDebtorBackGround);
    EXPECT_EQ(lent.font, setup.TableDebtorFont);
    // Each sample row shows one state: row 1 is a new record, row 2 a plain one, row 3 is lent and
    // row 4 belongs to another owner.
    const TCellPaint owned = state.SampleCell(setup, 2, 4);
    EXPECT_EQ(owned.brush.value, setup.TableOwnerBackGround);
    EXPECT_EQ(owned.font, setup.TableOwnerFont);
    const TCellPaint plain = state.SampleCell(setup, 2, 2);
    EXPECT_EQ(plain.brush.value, setup.TableBackGround);
    EXPECT_FALSE(plain.bold);

    struct TMarkCase {
        int col, row;
        TMark mark;
    };
    for (const TMarkCase& c :
         {TMarkCase{0, 1, TMark::Row}, TMarkCase{0, 2, TMark::Row}, TMarkCase{1, 1, TMark::New},
          TMarkCase{1, 3, TMark::Lent}, TMarkCase{1, 4, TMark::Owner}}) {
        const TCellPaint cell = state.SampleCell(setup, c.col, c.row);
        // Has to stop the test and not just note the failure, since the lines below read icons[0].
        ASSERT_EQ(cell.icons.size(), 1u) << c.col << "," << c.row;
        EXPECT_EQ(QRect(cell.icons[0].x, cell.icons[0].y, cell.icons[0].width, cell.icons[0].height),
                  MarkRect(c.mark));
        // The background of a mark cell is not one of the table colours. It is a pixel of the skin
        // at a point fixed for each mark, so the picture blends into its cell.
        EXPECT_EQ(cell.brush.source, TPaintColour::Source::SkinPixel);
        EXPECT_EQ(QPoint(cell.brush.x, cell.brush.y), MarkBackgroundPoint(c.mark));
        EXPECT_TRUE(cell.text.empty()); // marks are pictures, never letters
    }
    EXPECT_TRUE(state.SampleCell(setup, 0, 3).icons.empty());
    EXPECT_TRUE(state.SampleCell(setup, 1, 2).icons.empty());
    // The sample has columns 0 to 2. A cell beyond them is reported as not to be painted, and no
    // colours are made up for it.
    EXPECT_FALSE(state.SampleCell(setup, 3, 1).paint);
}

} // namespace
} // namespace orvisto
