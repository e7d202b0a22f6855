/*
 * Checks how the settings file is read into a TSetup, how it is written back, and how stored
 * colour numbers become screen colours. The loading tests put text into a file in a temporary
 * folder, run LoadSettings and compare fields. The saving tests also read the raw file back by
 * section, so key order and exact text are checked without relying on the loader. Filters of the
 * open bases come from a separate call, LoadBaseFilters, which needs the TSetup of an earlier load
 * because that record holds each base's place in the file. Two derived fixtures add stored base
 * lists and folders without write permission.
 */
#include "settings/Settings.h"

#include "platform/ScriptedUserInterface.h"
#include "storage/BaseFormat.h"

#include "TestSupport.h"

#include <gmock/gmock.h>

#include <QGuiApplication>
#include <QPalette>

#include <sys/stat.h>

#include <optional>
#include <sstream>

namespace orvisto {
namespace {

using test::FileExists;
using test::Fixture;
using test::ReadFileBytes;
using test::TScopedUnprivileged;
using test::TTempFolder;
using test::WriteFileBytes;

// The lines of the first section of that name in a written settings file, in file order;
// nullopt when the file has no such section.
std::optional<std::vector<std::string>> SectionOf(const std::string& bytes, const std::string& name) {
    std::istringstream in(bytes);
    std::string line;
    std::optional<std::vector<std::string>> lines;
    bool inside = false;
    while (std::getline(in, line)) {
        // getline cuts at the line feed, so a file with CRLF endings leaves a carriage return
        // here. Dropping it lets both kinds of file give the same lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Once the wanted section has been found, the next heading ends the search, so a
            // second section of the same name is not merged into the first.
            if (lines) break;
            inside = line == "[" + name + "]";
            // An empty list now exists, so a section with a heading and no keys differs from an
            // absent one, which stays nullopt.
            if (inside) lines.emplace();
            continue;
        }
        if (inside) lines->push_back(line);
    }
    return lines;
}

class SettingsTest : public ::testing::Test {
protected:
    // Loading a settings file also sets the text that ProductText() returns, which lives outside
    // any TSetup. Resetting it keeps one test's text from showing up in the next.
    void TearDown() override { SetProductText(""); }

    // Starts from a new TSetup on each call, so nothing carries over from an earlier load except
    // through the file. Without a list from the caller, the recent files go into a local one and
    // are dropped.
    TSetup Load(std::vector<std::string>* recent = nullptr) {
        TSetup setup;
        std::vector<std::string> ownRecent;
        LoadSettings(setup, path, inputs, recent ? *recent : ownRecent);
        return setup;
    }
    TSetup LoadText(const std::string& text, std::vector<std::string>* recent = nullptr) {
        WriteFileBytes(path, text);
        return Load(recent);
    }
    // Reads the file again on each call, so it shows what is on disk now and not what was last
    // loaded.
    std::optional<std::vector<std::string>> Section(const std::string& name) const {
        return SectionOf(ReadFileBytes(path), name);
    }

    TTempFolder temp;
    // Must stay below temp: members are initialised in order of declaration, and this initialiser
    // calls temp.File.
    std::string path = temp.File("Orvisto2.ini");
    // A width of 800 puts the limits of the vertical splitter at 30 and 770. The odd 401 makes the
    // rounding visible when the horizontal splitter takes half of it, 200.
    TSettingsWindowInputs inputs{800, 401};
};

// The value of a table row's field, as text, so rows of every type compare alike.
std::string FieldText(const TSetup& setup, const TSettingKey& k) {
    // The row's type decides which member pointer is followed. What is neither text nor yes/no,
    // colours included, goes through the number pointer.
    switch (k.type) {
    case TSettingType::Text:
        return setup.*k.text;
    case TSettingType::YesNo:
        return setup.*k.yesNo ? "1" : "0";
    default:
        return std::to_string(setup.*k.number);
    }
}

TEST_F(SettingsTest, MissingFileGivesDefaultsAndIsCreatedAtExit) {
    // Starts with an entry so that the check for an empty list proves that loading replaces the
    // caller's list and does not append to it.
    std::vector<std::string> recent{"left over"};
    const TSetup setup = Load(&recent);

    EXPECT_EQ(setup.Language, "russian.lng");
    EXPECT_EQ(setup.Skin, "default.bmp");
    EXPECT_EQ(setup.VerticalSplitter, 100);
    EXPECT_EQ(setup.HorizontalSplitter, 200); // half of 401, rounded down
    EXPECT_TRUE(setup.ShowInfo && setup.ShowPicture && setup.AutoSizeCols && setup.NewCDSignShow);
    EXPECT_EQ(setup.NewCDSignDays, 15);
    EXPECT_FALSE(setup.DebtMoveToFirst || setup.SaveFilters);
    EXPECT_TRUE(setup.SaveBaseList);
    EXPECT_EQ(setup.ShowHints, 1);
    EXPECT_FALSE(setup.MakeBackUp || setup.WarningDoubleNames || setup.AssociateFiles || setup.DebtWarnings);
    EXPECT_EQ(setup.DoubleClickAction, 0);
    EXPECT_EQ(setup.DebtWarningDays, 15);
    EXPECT_TRUE(setup.AutoSave);
    EXPECT_EQ(setup.AutoSaveMinutes, 20);
    EXPECT_TRUE(setup.LogEnabled && setup.LogLimited);
    EXPECT_EQ(setup.LogMaxSizeLimit, 200);
    EXPECT_TRUE(setup.UseWildCards && setup.AsSubString);
    EXPECT_TRUE(setup.PrintDescriptions && setup.PrintEmptySplitter && setup.PrintDataInLine);
    EXPECT_TRUE(setup.ConfirmDeleteRecord && setup.ConfirmMultiDelete && setup.ConfirmDeleteFromDict &&
                setup.ConfirmReturning && setup.ConfirmExiting);
    EXPECT_TRUE(setup.ColorsFromSkin);
    // System colours have the top bit set and are negative as int32_t, so they are compared as
    // unsigned to match the hexadecimal form.
    EXPECT_EQ(uint32_t(setup.TableFont), 0x80000008u);
    EXPECT_EQ(uint32_t(setup.TableBackGround), 0x80000005u);
    EXPECT_EQ(uint32_t(setup.TableHeaderFont), 0x80000012u);
    EXPECT_EQ(uint32_t(setup.TableHeaderBackGround), 0x8000000Fu);
    EXPECT_EQ(uint32_t(setup.TableSelectedFont), 0x8000000Eu);
    EXPECT_EQ(uint32_t(setup.TableSelectedBackGround), 0x8000000Du);
    // Red is the lowest byte of a stored colour, so 0x00FF0000 is pure blue, and the debtor font
    // 0x000000FF below is pure red.
    EXPECT_EQ(setup.TableSelectedCellBackGround, 0x00FF0000);
    EXPECT_EQ(setup.TableOwnerFont, 0x00FF0000);
    EXPECT_EQ(uint32_t(setup.TableOwnerBackGround), 0x80000005u);
    EXPECT_EQ(setup.TableDebtorFont, 0x000000FF);
    EXPECT_EQ(uint32_t(setup.TableDebtorBackGround), 0x80000005u);
    EXPECT_EQ(uint32_t(setup.FormFont), 0x80000008u);
    EXPECT_EQ(uint32_t(setup.FormBackGround), 0x8000000Fu);
    EXPECT_EQ(setup.OpenedTab, 0);
    EXPECT_TRUE(setup.BasesToOpen.empty());
    EXPECT_FALSE(setup.SettingsReadOnly || setup.SkinChanged || setup.LanguageChanged);
    EXPECT_EQ(setup.ProductText, kDefaultProductText);
    EXPECT_TRUE(recent.empty());

    // The table and the record's initial values agree.
    TSetup fresh;
    // The one default that depends on the window and not on the record alone, so it is filled in
    // by hand before the whole records are compared.
    fresh.HorizontalSplitter = 200;
    EXPECT_EQ(setup, fresh);

    // Opening only learned that the folder is writable; the file appears at exit.
    EXPECT_FALSE(FileExists(path));
    // An empty session stands for a program closed with no bases and no recent files. The reload
    // must then give the same record as the load without a file.
    SaveSettings(setup, path, TSessionState{});
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(Load(), setup);
}

TEST_F(SettingsTest, ColoursAreWrittenAsSignedNumbers) {
    TSetup setup;
    // RgbColour puts its first argument in the lowest byte: 0x12, 0x34, 0x56 become 0x563412,
    // written as 5649426. A system colour such as 0x80000008 is written as -2147483648 + 8 =
    // -2147483640.
    setup.TableHeaderBackGround = RgbColour(0x12, 0x34, 0x56);
    SaveSettings(setup, path, TSessionState{});
    const auto colours = Section("Colors");
    ASSERT_TRUE(colours);
    const std::vector<std::string> expected{
        "TableFont=-2147483640",
        "TableBackGround=-2147483643",
        "TableHeaderFont=-2147483630",
        "TableHeaderBackGround=5649426",
        "TableSelectedFont=-2147483634",
        "TableSelectedBackGround=-2147483635",
        "TableSelectedCellBackGround=16711680",
        "TableOwnerFont=16711680",
        "TableOwnerBackGround=-2147483643",
        "TableDebtorFont=255",
        "TableDebtorBackGround=-2147483643",
        "FormFont=-2147483640",
        "FormBackGround=-2147483633",
    };
    // Compares the whole section, so the order of the keys is fixed here as well as their values.
    // A new colour key has to be added to this list.
    EXPECT_EQ(*colours, expected);
}

TEST_F(SettingsTest, EveryKeyOfTheFixtureIsReadAndSurvivesARoundTrip) {
    // Works on a copy in the temporary folder, since the save further down rewrites the file and
    // must not touch the fixture.
    WriteFileBytes(path, ReadFileBytes(Fixture("settings/every-key.ini")));
    std::vector<std::string> recent;
    const TSetup first = Load(&recent);

    TSetup expected;
    expected.Language = "english.lng";
    expected.Skin = "graphite.bmp";
    expected.VerticalSplitter = 250;
    expected.HorizontalSplitter = 180;
    expected.ShowInfo = expected.ShowPicture = expected.AutoSizeCols = expected.NewCDSignShow = false;
    expected.NewCDSignDays = 30;
    expected.DebtMoveToFirst = true;
    expected.CollatedSort = false;
    expected.SaveFilters = true;
    expected.SaveBaseList = false;
    expected.ShowHints = 2;
    expected.AssociateFiles = expected.MakeBackUp = expected.WarningDoubleNames = true;
    expected.DoubleClickAction = 5;
    expected.DebtWarnings = true;
    expected.DebtWarningDays = 45;
    expected.LogEnabled = expected.LogLimited = false;
    expected.LogMaxSizeLimit = 512;
    expected.UseWildCards = expected.AsSubString = false;
    expected.PrintDescriptions = expected.PrintEmptySplitter = expected.PrintDataInLine = false;
    expected.AutoSave = false;
    expected.AutoSaveMinutes = 35;
    expected.ConfirmDeleteRecord = expected.ConfirmMultiDelete = expected.ConfirmDeleteFromDict = false;
    expected.ConfirmReturning = expected.ConfirmExiting = false;
    expected.ColorsFromSkin = false;
    expected.TableBackGround = 0xF0F0F0;
    // SystemColour(n) is 0x80000000 + n, so the fixture's font colours follow the desktop while
    // the plain hexadecimal values here are fixed colours.
    expected.TableFont = SystemColour(2);
    expected.TableHeaderFont = SystemColour(9);
    expected.TableHeaderBackGround = 0xC0C0C0;
    expected.TableSelectedFont = 0xFFFFFF;
    expected.TableSelectedBackGround = 0x800000;
    expected.TableSelectedCellBackGround = 0x00FF00;
    expected.TableOwnerFont = 0x008000;
    expected.TableOwnerBackGround = 0xE0FFFF;
    expected.TableDebtorFont = 0x000080;
    expected.TableDebtorBackGround = 0xCCFFFF;
    expected.FormFont = SystemColour(17);
    expected.FormBackGround = SystemColour(16);
    expected.ProductText = "Test Catalogue 9.9";
    expected.UndoSteps = 25;
    expected.HomePage = "https://example.net/orvisto/";
    expected.AuthorMail = "someone@example.net";
    EXPECT_EQ(first, expected);
    // Neither path exists, yet both stay in the list: loading does not check recent files on disk.
    EXPECT_EQ(recent, (std::vector<std::string>{"/nonexistent/Jazz.ovb", "/nonexistent/Films.ovb"}));
    EXPECT_EQ(ProductText(), "Test Catalogue 9.9");

    // The fixture must leave no key of the table at its default, or the round trip proves nothing.
    const TSetup defaults;
    // Goes through the key table itself, so a key added there without a line in the fixture makes
    // this loop fail and names the key.
    for (const TSettingKey& k : SettingKeys())
        EXPECT_NE(FieldText(first, k), FieldText(defaults, k))
            << "fixture leaves " << k.key << " at its default";

    TSessionState session;
    // The recent files are not part of TSetup. They have to be handed over through the session, or
    // the save would write an empty list.
    session.recentFiles = recent;
    SaveSettings(first, path, session);
    std::vector<std::string> recentAgain;
    EXPECT_EQ(Load(&recentAgain), first);
    EXPECT_EQ(recentAgain, recent);
    // Never written, yet kept: the store keeps the lines it was not asked to change.
    EXPECT_EQ(Section("Base")->back(), "ProductText=Test Catalogue 9.9");
}

TEST_F(SettingsTest, ProductTextIsNeverWritten) {
    TSetup setup;
    setup.ProductText = "Changed in memory";
    SaveSettings(setup, path, TSessionState{});
    // Searches the whole file and not one section, so the key may not turn up under another
    // heading either.
    EXPECT_EQ(ReadFileBytes(path).find("ProductText"), std::string::npos);
    // As the changed text never reached the file, a new load finds no key and falls back to the
    // default, both in the record and in ProductText().
    EXPECT_EQ(Load().ProductText, kDefaultProductText);
    EXPECT_EQ(ProductText(), kDefaultProductText);
}

TEST_F(SettingsTest, VerticalSplitterOutsideTheWindowFallsBackTo100) {
    struct Case {
        int stored;
        int expected;
    };
    const int width = inputs.mainWindowWidth;
    // Both limits are inclusive: with a width of 800, 30 and 770 are kept while 29 and 771 are
    // refused. A refused value becomes 100 and not the nearest limit, so 771 does not end up as
    // 770.
    for (const Case& c : {Case{20, 100}, Case{29, 100}, Case{30, 30}, Case{width - 30, width - 30},
                          Case{width - 29, 100}, Case{-5, 100}}) {
        const TSetup setup =
            LoadText("[MainFormMetrics]\r\nVerticalSplitter=" + std::to_string(c.stored) + "\r\n");
        EXPECT_EQ(setup.VerticalSplitter, c.expected) << "stored " << c.stored;
    }
}

TEST_F(SettingsTest, HorizontalSplitterDefaultsToHalfTheInfoPanel) {
    // The section is there but the key is not, which gives the same default as a file that does
    // not exist: 401 / 2 = 200.
    EXPECT_EQ(LoadText("[MainFormMetrics]\r\nVerticalSplitter=200\r\n").HorizontalSplitter, 200);
    // Kept as stored, even beyond the panel: the window fits it.
    EXPECT_EQ(LoadText("[MainFormMetrics]\r\nHorizontalSplitter=900\r\n").HorizontalSplitter, 900);
}

TEST_F(SettingsTest, StoredValuesAreReadByTheirForm) {
    struct Case {
        const char* text;
        // Each case sets one of the two member pointers and leaves the other null; the loop picks
        // the one that is set. A yes/no result is compared as 0 or 1.
        int32_t TSetup::*number;
        bool TSetup::*yesNo;
        int32_t expected;
    };
    // The texts use bare line feeds and mostly one key with no final line break, so both are
    // accepted. Where a malformed value is tested, the expected number is the key's default: "yes"
    // gives 1 for ShowInfo but 0 for DebtMoveToFirst, so the word itself is not understood.
    // 99999999999 does not fit 32 bits and gives 200. Hexadecimal is not read either: 0x80000002
    // gives system colour 8, the default, and not 2.
    const Case cases[] = {
        {"[Interface]\nShowHints=2", &TSetup::ShowHints, nullptr, 2},
        {"[Interface]\nShowHints=0", &TSetup::ShowHints, nullptr, 0},
        {"[Base]\nMakeBackUp=5", nullptr, &TSetup::MakeBackUp, 1},
        {"[Base]\nMakeBackUp=-1", nullptr, &TSetup::MakeBackUp, 1},
        {"[Interface]\nAutoSizeCols=0", nullptr, &TSetup::AutoSizeCols, 0},
        // Section and key names are matched without regard to case.
        {"[interface]\nnewcdsigndays=40", &TSetup::NewCDSignDays, nullptr, 40},
        // Values the settings dialog bounds are kept as stored: the dialog shows the nearest bound.
        {"[Base]\nAutoSaveMinutes=95", &TSetup::AutoSaveMinutes, nullptr, 95},
        // Malformed values give the default.
        {"[Interface]\nNewCDSignDays=abc", &TSetup::NewCDSignDays, nullptr, 15},
        {"[Interface]\nNewCDSignDays=12x", &TSetup::NewCDSignDays, nullptr, 15},
        {"[Interface]\nNewCDSignDays=", &TSetup::NewCDSignDays, nullptr, 15},
        {"[Log]\nMaxSizeLimit=99999999999", &TSetup::LogMaxSizeLimit, nullptr, 200},
        {"[Interface]\nShowInfo=yes", nullptr, &TSetup::ShowInfo, 1},
        {"[Interface]\nDebtMoveToFirst=yes", nullptr, &TSetup::DebtMoveToFirst, 0},
        {"[Colors]\nTableFont=0x80000002", &TSetup::TableFont, nullptr, SystemColour(8)},
        {"[Colors]\nTableFont=2147483656", &TSetup::TableFont, nullptr, SystemColour(8)},
        // Choices outside their list are kept as read too: the dialog shows the nearest choice, and
        // a value no command answers to does nothing (it must not become the default's command).
        {"[Interface]\nShowHints=3", &TSetup::ShowHints, nullptr, 3},
        {"[Interface]\nShowHints=-1", &TSetup::ShowHints, nullptr, -1},
        {"[Interface]\nDoubleClickAction=6", &TSetup::DoubleClickAction, nullptr, 6},
        {"[Interface]\nDoubleClickAction=7", &TSetup::DoubleClickAction, nullptr, 7},
        {"[Interface]\nDoubleClickAction=9", &TSetup::DoubleClickAction, nullptr, 9},
        {"[Interface]\nDoubleClickAction=-2", &TSetup::DoubleClickAction, nullptr, -2},
    };
    for (const Case& c : cases) {
        // The file is replaced for each case and loaded into a new record, so no case sees the
        // value of the one before.
        const TSetup setup = LoadText(c.text);
        const int32_t value = c.number ? setup.*c.number : int32_t(setup.*c.yesNo);
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

// A yes/no field holds just true or false after loading, so the 5 is gone by the time of the save
// and the file gets a plain 1.
TEST_F(SettingsTest, YesNoWrittenByHandAs5IsWrittenBackAs1) {
    const TSetup setup = LoadText("[Base]\r\nMakeBackUp=5\r\n");
    ASSERT_TRUE(setup.MakeBackUp);
    SaveSettings(setup, path, TSessionState{});
    const auto base = Section("Base");
    ASSERT_TRUE(base);
    // The key was already the first line of its section. The save changes it in place and puts the
    // section's other keys after it.
    EXPECT_EQ(base->front(), "MakeBackUp=1");
}

// Number fields go through loading and saving without being limited, so opening and closing the
// program does not alter a value that the dialog could not have produced.
TEST_F(SettingsTest, ChoicesOutsideTheDialogAreWrittenBackAsRead) {
    const TSetup setup = LoadText("[Interface]\r\nDoubleClickAction=9\r\nShowHints=4\r\n");
    SaveSettings(setup, path, TSessionState{});
    const auto section = Section("Interface");
    ASSERT_TRUE(section);
    EXPECT_THAT(*section, ::testing::Contains("DoubleClickAction=9"));
    EXPECT_THAT(*section, ::testing::Contains("ShowHints=4"));
}

TEST_F(SettingsTest, RecentFilesAreKeptEvenWhenMissing) {
    // One real file sits between two that are gone, so dropping missing files would show, and so
    // would a change of order.
    const std::string existing = temp.File("Here.ovb");
    WriteFileBytes(existing, "x");
    std::vector<std::string> recent;
    LoadText("[RecentList]\nFiles=3\nFile1=/gone/One.ovb\nFile2=" + existing + "\nFile3=/gone/Three.ovb\n",
             &recent);
    EXPECT_EQ(recent, (std::vector<std::string>{"/gone/One.ovb", existing, "/gone/Three.ovb"}));

    // The count rules, not the keys present; the menu holds nine at most; empty entries open nothing.
    std::string many = "[RecentList]\nFiles=12\n";
    for (int k = 1; k <= 12; ++k) many += "File" + std::to_string(k) + "=/r/" + std::to_string(k) + "\n";
    LoadText(many, &recent);
    ASSERT_EQ(recent.size(), 9u);
    EXPECT_EQ(recent.back(), "/r/9");
    // The count of 3 limits the reading to File1 to File3. File2 has no key and is left out, so /c
    // moves up to second place, and File4 lies past the count.
    LoadText("[RecentList]\nFiles=3\nFile1=/a\nFile3=/c\nFile4=/d\n", &recent);
    EXPECT_EQ(recent, (std::vector<std::string>{"/a", "/c"}));
}

TEST_F(SettingsTest, RecentListIsRewrittenInOrder) {
    LoadText("[RecentList]\nFiles=4\nFile1=/old1\nFile2=/old2\nFile3=/old3\nFile4=/old4\n");
    TSessionState session;
    // The third name holds a line break, which would split its line in the file, so it is skipped.
    // The names after it move up: /new3 becomes File3 and the count is 3, not 4.
    session.recentFiles = {"/new1", "/new2", "/bad\nname", "/new3"};
    SaveSettings(TSetup{}, path, session);
    // The old list had four entries. The exact comparison shows that the old File4 is removed and
    // does not stay behind the shorter list.
    EXPECT_EQ(*Section("RecentList"),
              (std::vector<std::string>{"Files=3", "File1=/new1", "File2=/new2", "File3=/new3"}));
}

class OpenedBasesTest : public SettingsTest {
protected:
    void SetUp() override {
        first = temp.File("First.ovb");
        third = temp.File("Third.ovb");
        // The contents are single characters and no real catalogues. These tests need just two
        // files that exist, with the stored Gone.ovb missing between them.
        WriteFileBytes(first, "1");
        WriteFileBytes(third, "3");
    }
    // Base keys count from 1 and filter keys from 0, so Base3 belongs to Filter_2. The missing
    // base sits in the middle with a filter of its own, which makes a shift by one visible at
    // once.
    std::string Stored(bool saveFilters) const {
        return std::string("[Interface]\nSaveFilters=") + (saveFilters ? "1" : "0") +
               "\n[OpenedBases]\nBases=3\nBase1=" + first + "\nBase2=" + temp.File("Gone.ovb") +
               "\nBase3=" + third +
               "\nOpened=2\n"
               "[Filters]\nFiltersCount=3\n"
               "Filter_0_count=2\nFilter_0_0=Rock*\nFilter_0_1=\n"
               "Filter_1_count=1\nFilter_1_0=gone's filter\n"
               "Filter_2_count=3\nFilter_2_0=\nFilter_2_1=?azz\nFilter_2_2=1999\n";
    }
    std::string first, third;
};

TEST_F(OpenedBasesTest, MissingBasesAreDroppedAndTheOthersKeepTheirOwnFilters) {
    const TSetup setup = LoadText(Stored(true));
    // The number beside each path is its place in the stored list, counted from 0. Third.ovb keeps
    // 2 although it is now second, and LoadBaseFilters uses that number to find Filter_2 and not
    // the lost base's Filter_1.
    EXPECT_EQ(setup.BasesToOpen, (std::vector<TBaseToOpen>{{first, 0}, {third, 2}}));
    // This is also a place in the stored list. With two bases left, 2 would lie past the end of
    // BasesToOpen, so it has to be matched with the places kept there and not used as an index.
    EXPECT_EQ(setup.OpenedTab, 2);
    const auto filters = LoadBaseFilters(path, setup);
    EXPECT_EQ(filters, (std::vector<std::vector<std::string>>{{"Rock*", ""}, {"", "?azz", "1999"}}));
}

TEST_F(OpenedBasesTest, FiltersAreNotRestoredWithSaveFiltersOff) {
    const TSetup setup = LoadText(Stored(false));
    ASSERT_EQ(setup.BasesToOpen.size(), 2u);
    // The result still has one entry for each base to open, here two empty ones, so callers can go
    // through both lists side by side.
    EXPECT_EQ(LoadBaseFilters(path, setup), (std::vector<std::vector<std::string>>(2)));
}

TEST_F(OpenedBasesTest, AMissingFilterGivesAnEmptyOne) {
    TSetup setup = LoadText("[Interface]\nSaveFilters=1\n[OpenedBases]\nBases=1\nBase1=" + first + "\n");
    // A stored list without an Opened key gives -1, meaning no tab, which differs from the 0 of a
    // record that had no stored bases.
    EXPECT_EQ(setup.OpenedTab, -1); // "Opened" missing
    EXPECT_EQ(LoadBaseFilters(path, setup), (std::vector<std::vector<std::string>>(1)));
}

TEST_F(OpenedBasesTest, OpenedIsReadOnlyWhenBasesWereStored) {
    TSetup setup;
    // Opened is taken from the file only if Bases is above 0; the test name does not speak of
    // write protection. With Bases=0 the stored 3 is ignored and the 0 set here stays.
    setup.OpenedTab = 0;
    std::vector<std::string> recent;
    WriteFileBytes(path, "[OpenedBases]\nBases=0\nOpened=3\n");
    LoadSettings(setup, path, inputs, recent);
    EXPECT_EQ(setup.OpenedTab, 0);
    EXPECT_TRUE(setup.BasesToOpen.empty());
}

TEST_F(OpenedBasesTest, OpenBasesAndFiltersRoundTrip) {
    TSetup setup;
    setup.SaveFilters = true;
    TSessionState session;
    session.openBases = {first, third};
    session.currentTab = 1;
    // The empty text in the middle has to survive, because a filter's texts are told apart by
    // position. The second base has no filter texts and is written with a count of 0.
    session.filters = {{"Rock*", "", "x"}, {}};
    SaveSettings(setup, path, session);

    EXPECT_EQ(*Section("OpenedBases"),
              (std::vector<std::string>{"Bases=2", "Base1=" + first, "Base2=" + third, "Opened=1"}));
    EXPECT_EQ(*Section("Filters"),
              (std::vector<std::string>{"FiltersCount=2", "Filter_0_count=3", "Filter_0_0=Rock*",
                                        "Filter_0_1=", "Filter_0_2=x", "Filter_1_count=0"}));
    const TSetup loaded = Load();
    EXPECT_EQ(loaded.BasesToOpen, (std::vector<TBaseToOpen>{{first, 0}, {third, 1}}));
    EXPECT_EQ(loaded.OpenedTab, 1);
    EXPECT_EQ(LoadBaseFilters(path, loaded), session.filters);
}

TEST_F(OpenedBasesTest, SaveBaseListOffEmptiesTheStoredListAndFilters) {
    LoadText(Stored(true));
    TSetup setup;
    // With the list switched off, both sections disappear although the session has open bases and
    // SaveFilters is on. Filters without a base list would have nothing to belong to.
    setup.SaveBaseList = false;
    setup.SaveFilters = true;
    TSessionState session;
    session.openBases = {first, third};
    session.currentTab = 0;
    session.filters = {{"a"}, {"b"}};
    SaveSettings(setup, path, session);
    EXPECT_FALSE(Section("OpenedBases"));
    EXPECT_FALSE(Section("Filters"));
    const TSetup loaded = Load();
    EXPECT_TRUE(loaded.BasesToOpen.empty());
    EXPECT_EQ(loaded.OpenedTab, 0);
}

TEST_F(OpenedBasesTest, NoOpenBaseLeavesOnlyTheCount) {
    LoadText(Stored(true));
    TSetup setup;
    setup.SaveFilters = true;
    SaveSettings(setup, path, TSessionState{});
    // SaveBaseList is on by default, so the section stays with a count of 0. The old Base and
    // Opened lines are removed, and so are the old filters.
    EXPECT_EQ(*Section("OpenedBases"), (std::vector<std::string>{"Bases=0"}));
    EXPECT_FALSE(Section("Filters"));
}

TEST_F(OpenedBasesTest, FiltersNeedSaveFilters) {
    TSessionState session;
    session.openBases = {first};
    session.currentTab = 0;
    session.filters = {{"a"}};
    SaveSettings(TSetup{}, path, session);
    // The three lines are Bases, Base1 and Opened. The base list is saved as usual, while the
    // filters are left out because SaveFilters is off by default.
    EXPECT_EQ(Section("OpenedBases")->size(), 3u);
    EXPECT_FALSE(Section("Filters"));
}

TEST_F(OpenedBasesTest, LineBreaksCannotSplitStoredValues) {
    TSetup setup;
    setup.SaveFilters = true;
    TSessionState session;
    // Written as it is, this path would add an [Interface] section with its own Language line. It
    // is stored as an empty Base1 instead, which keeps the numbering, so Opened=1 still means the
    // second base.
    session.openBases = {temp.File("Odd\n[Interface]\nLanguage=x.lng"), first};
    session.currentTab = 1;
    session.filters = {{}, {"a\r\nb"}};
    SaveSettings(setup, path, session);
    EXPECT_EQ(*Section("OpenedBases"),
              (std::vector<std::string>{"Bases=2", "Base1=", "Base2=" + first, "Opened=1"}));
    const TSetup loaded = Load();
    EXPECT_EQ(loaded.Language, "russian.lng");
    EXPECT_EQ(loaded.BasesToOpen, (std::vector<TBaseToOpen>{{first, 1}}));
    // Each break character becomes one space, so "\r\n" turns into two. The empty Base1 is dropped
    // on loading, and the remaining base finds its filter by its stored place, 1.
    EXPECT_EQ(LoadBaseFilters(path, loaded), (std::vector<std::vector<std::string>>{{"a  b"}}));
}

TEST_F(SettingsTest, WindowPlacementSectionsSurviveASave) {
    const std::string original = ReadFileBytes(Fixture("settings/placements.ini"));
    WriteFileBytes(path, original);
    TSetup setup = Load();
    EXPECT_EQ(setup.VerticalSplitter, 240);
    setup.VerticalSplitter = 300;
    setup.HorizontalSplitter = 120;
    SaveSettings(setup, path, TSessionState{});

    const std::string saved = ReadFileBytes(path);
    // Changed keys are rewritten where they stand, and keys that are not settings, such as Left or
    // PixelsPerInch, keep their lines and places.
    EXPECT_EQ(
        *SectionOf(saved, "MainFormMetrics"),
        (std::vector<std::string>{"Left=120", "Top=80", "Width=1024", "Height=700", "State=0",
                                  "VerticalSplitter=300", "HorizontalSplitter=120", "PixelsPerInch=96"}));
    for (const char* name : {"BaseSetupFormMetrics", "DictioFormMetrics", "DebrReminderFormMetrics",
                             "RecordEditorFormMetrics"}) {
        const auto before = SectionOf(original, name);
        // Without this, a section absent from both texts would compare as equal and the loop would
        // prove nothing.
        ASSERT_TRUE(before) << name;
        EXPECT_EQ(SectionOf(saved, name), before) << name;
    }
}

TEST_F(SettingsTest, GridBackgroundIsTheDefaultOfOwnerAndDebtorBackgrounds) {
    // 13421772 is 0xCCCCCC, a light grey. With no keys of their own, the owner and debtor
    // backgrounds take the grid's stored value and not the grid's built-in default.
    TSetup setup = LoadText("[Colors]\nTableBackGround=13421772\n");
    EXPECT_EQ(setup.TableBackGround, 13421772);
    EXPECT_EQ(setup.TableDebtorBackGround, 13421772);
    EXPECT_EQ(setup.TableOwnerBackGround, 13421772);

    // An owner key of its own wins over the grid colour, while the debtor background, still
    // without one, goes on following the grid.
    setup = LoadText("[Colors]\nTableBackGround=13421772\nTableOwnerBackGround=255\n");
    EXPECT_EQ(setup.TableOwnerBackGround, 255);
    EXPECT_EQ(setup.TableDebtorBackGround, 13421772);
}

// Permission failures are real only for an ordinary user: TScopedUnprivileged makes root one.
class ReadOnlySettingsTest : public SettingsTest {
protected:
    // Gives the folder its write permission back before the fixture goes away, since an ordinary
    // user cannot delete files from a folder without it.
    void TearDown() override {
        ::chmod(temp.Path().c_str(), 0777);
        SettingsTest::TearDown();
    }

    // Loads and saves as an ordinary user; the file must come out as it went in.
    void ExpectNothingWritten() {
        // Also serves the case where no file exists. Then the check is that none has appeared, and
        // there are no bytes to compare.
        const bool existed = FileExists(path);
        const std::string before = existed ? ReadFileBytes(path) : std::string();
        TScriptedUserInterface ui;
        TSetup setup;
        {
            TScopedUnprivileged unprivileged;
            std::vector<std::string> recent;
            LoadSettings(setup, path, inputs, recent);
            // Makes the record differ from the file, so a save that did go through would change
            // the bytes and be noticed.
            setup.Language = "changed.lng";
            TSessionState session;
            session.recentFiles = {"/some/base.ovb"};
            SaveSettings(setup, path, session, &ui);
        }
        EXPECT_TRUE(setup.SettingsReadOnly);
        // Skipping the save is silent: the user gets no message at exit about a file that cannot
        // be written.
        EXPECT_TRUE(ui.Transcript().empty());
        EXPECT_EQ(FileExists(path), existed);
        if (existed) {
            EXPECT_EQ(ReadFileBytes(path), before);
        }
        EXPECT_FALSE(FileExists(temp.File("~tmpini.tmp")));
    }
    const std::string stored = "[Interface]\r\nLanguage=english.lng\r\n";
};

TEST_F(ReadOnlySettingsTest, ReadOnlyFile) {
    WriteFileBytes(path, stored);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ExpectNothingWritten();
}

TEST_F(ReadOnlySettingsTest, WritableFileInReadOnlyFolder) {
    WriteFileBytes(path, stored);
    // Write permission on the file is not enough. Nothing can be created beside it in a folder
    // with mode 0555, and the settings count as read-only.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0555), 0);
    ExpectNothingWritten();
}

TEST_F(ReadOnlySettingsTest, MissingFileInReadOnlyFolder) {
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0555), 0);
    ExpectNothingWritten();
}

TEST_F(ReadOnlySettingsTest, ReadOnlyFileStillGivesItsValues) {
    WriteFileBytes(path, stored);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TSetup setup;
    {
        TScopedUnprivileged unprivileged;
        std::vector<std::string> recent;
        LoadSettings(setup, path, inputs, recent);
    }
    // No save has run in this test, so the flag comes from loading alone. The values are still
    // read, as that needs no write permission.
    EXPECT_TRUE(setup.SettingsReadOnly);
    EXPECT_EQ(setup.Language, "english.lng");
}

TEST(ResolveColorTest, OrdinaryColoursComeFromTheirBytes) {
    EXPECT_EQ(ResolveColor(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(ResolveColor(0x000000FF), QColor(255, 0, 0));
    // Taken from the lowest byte up, 0x00123456 is red 0x56, green 0x34 and blue 0x12, the reverse
    // of the usual web order.
    EXPECT_EQ(ResolveColor(0x00123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(ResolveColor(RgbColour(1, 2, 3)), QColor(1, 2, 3));
    // A high byte (palette-relative colours elsewhere) has no meaning here.
    EXPECT_EQ(ResolveColor(0x02123456), QColor(0x56, 0x34, 0x12));
}

TEST(ResolveColorTest, SystemColoursFollowThePalette) {
    // The expected colours are taken from the running application's palette, so the test holds
    // under any desktop theme.
    const QPalette palette = QGuiApplication::palette();
    struct Case {
        int index;
        QPalette::ColorRole role;
    };
    for (const Case& c :
         {Case{5, QPalette::Base}, Case{8, QPalette::Text}, Case{13, QPalette::Highlight},
          Case{14, QPalette::HighlightedText}, Case{15, QPalette::Button}, Case{18, QPalette::ButtonText},
          Case{16, QPalette::Dark}, Case{20, QPalette::Light}, Case{24, QPalette::ToolTipBase}})
        EXPECT_EQ(ResolveColor(SystemColour(c.index)), palette.color(QPalette::Active, c.role)) << c.index;
    // Unknown indexes still give a colour to paint with.
    EXPECT_TRUE(ResolveColor(SystemColour(200)).isValid());
    // All bits set is a system colour by its top bit, with an index far beyond the known ones.
    EXPECT_TRUE(ResolveColor(int32_t(0xFFFFFFFFu)).isValid());
}

} // namespace
} // namespace orvisto
