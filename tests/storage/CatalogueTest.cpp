/*
 * Drives TCatalogue from opening a base to leaving the program, with a scripted user interface, a
 * recording main window and a fixed clock in place of the real ones. A test usually writes a file
 * with WriteBase, queues the answers the user would give, makes the call, and then compares
 * messages, window calls, rows and the bytes on disk. Answers have to be queued before the call
 * that asks for them. Several tests build a catalogue of their own, either to start each case
 * afresh or to act as a second program on the same file. The last part covers the lock file that
 * lets one opening write and makes later ones read-only.
 */
#include "storage/Catalogue.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "platform/TextUtils.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseLock.h"
#include "storage/MyIniFiles.h"
#include "storage/TextCoDec.h"
#include "texts/LanguageTexts.h"

#include "BaseGenerator.h"
#include "TestSupport.h"

#include <QDir>
#include <QTimeZone>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The fixture's clock returns this day, and WriteBase counts entry and lending days back from it,
// so a record lent 16 days ago is exactly 16 days old in every run.
const QDate kToday(2026, 12, 22);

// A small base written the way the program writes one.
struct TBaseRecipe {
    // The defaults give a plain base of the current format with records 1, 3 and 5; a test changes
    // just the fields it is about.
    std::string name = "Test base";
    // 201 is the version the catalogue writes. 200 opens without a word and is raised to 201 when
    // the base is written, while 202 opens with a message about a newer program.
    int minorVersion = 201;
    bool writeVersion = true;
    // Both the signature and the password check value are made from this day, so the stored
    // CreateDate has to agree with them.
    int createDay = 45000;
    int lastId = 5;
    // These records get no section, but LastID still counts them. With LastID 5 the file holds
    // 00001, 00003 and 00005.
    std::vector<int> erased = {2, 4};
    // ReadOnlyPassword sets the "ReadOnly" key and FullPassword the "Password" key; with None both
    // are 0 and the password field has no effect on the file.
    enum { None, ReadOnlyPassword, FullPassword } protection = None;
    std::string password;
    std::vector<std::pair<int, int>> lentDaysAgo; // record, days
};

// Writes the recipe in a fixed order of sections and keys, which some tests rely on when they
// search the bytes. An older file of that name is removed first, so none of its keys can survive
// into the new one.
void WriteBase(const std::string& path, const TBaseRecipe& recipe) {
    ::unlink(path.c_str());
    // No call to UpdateFile follows: the file is written when this object is destroyed at the end
    // of the function, so callers find it complete.
    TIniFile ini(path, false);
    ini.WriteString("Common", "BaseName", recipe.name);
    ini.WriteString("Common", "LastID", RecordKey(recipe.lastId));
    if (recipe.writeVersion) ini.WriteInteger("Common", "MinorVersion", recipe.minorVersion);
    ini.WriteInteger("Common", "CreateDate", recipe.createDay);
    ini.WriteBool("Common", "Password", recipe.protection == TBaseRecipe::FullPassword);
    ini.WriteBool("Common", "ReadOnly", recipe.protection == TBaseRecipe::ReadOnlyPassword);
    // The password goes into the signature for the read-only kind alone; the other two kinds pass
    // an empty text.
    ini.WriteString("Common", "Signature",
                    MakeSignature(recipe.createDay,
                                  recipe.protection == TBaseRecipe::ReadOnlyPassword ? recipe.password : ""));
    ini.WriteInteger("Format", "Cols", 4);
    for (int i = 0; i < 4; ++i) ini.WriteInteger("Format", "Col" + std::to_string(i), i < 3 ? i : 31);
    ini.WriteInteger("Format", "Dicts", 2);
    ini.WriteInteger("Format", "SortCol", 1);
    ini.WriteBool("Format", "SortBack", true);
    ini.WriteString("Dict1", "Name", "Жанры");
    // Last says 3 but value 2 is left out on purpose: loading has to keep its place with an empty
    // text, so that the number 3 still means the third value.
    ini.WriteInteger("Dict1", "Last", 3);
    ini.WriteString("Dict1", "1", "Рок");
    ini.WriteString("Dict1", "3", "Джаз");
    // This dictionary has no name, so it loads under its section name. Its Last line also has to
    // stay behind the "Format" section and in front of the records:
    // EveryCutOfABaseOpeningCanSeeIsReported takes it as the end of the base's structure.
    ini.WriteInteger("Dict2", "Last", 0);
    ini.WriteInteger("Dict0", "Last", 2);
    ini.WriteString("Dict0", "1", "Анна");
    ini.WriteString("Dict0", "1.e", "anna@example.org");
    // Keys of a contact are its number, a dot and a suffix. This one loads as the debtFont of
    // contact 1, whose ownerFont has no key and comes out as -1.
    ini.WriteInteger("Dict0", "1.cd", 255);
    ini.WriteString("Dict0", "2", "Boris");
    for (int n = 1; n <= 4; ++n)
        ini.WriteString("Columns", "Name" + std::to_string(n), "Column " + std::to_string(n));
    ini.WriteInteger("Columns", "Width2", 120);
    ini.WriteBool("Columns", "Show3", false);
    ini.WriteInteger("Carriers", "Count", 1);
    ini.WriteString("Carriers", "1", "Blu-ray");
    if (recipe.protection == TBaseRecipe::FullPassword)
        ini.WriteString("CheckSum", "Summ", PlainCheckValue(recipe.createDay));
    for (int r = 1; r <= recipe.lastId; ++r) {
        // The section is left out altogether, as if the record had been erased, while LastID stays
        // where it was.
        if (std::find(recipe.erased.begin(), recipe.erased.end(), r) != recipe.erased.end()) continue;
        const std::string key = RecordKey(r);
        ini.WriteInteger(key, "Ent", DayNumber(kToday) - r);
        // Stays 0 for a record that is not lent, which then gets Giv=0 and GDt=0. With the pair
        // {1, 16}, record 1 gets Giv=1, the first contact, and the day 16 days before kToday.
        int given = 0;
        for (const auto& [record, days] : recipe.lentDaysAgo)
            if (record == r) given = DayNumber(kToday) - days;
        ini.WriteInteger(key, "Giv", given ? 1 : 0);
        ini.WriteInteger(key, "GDt", given);
        ini.WriteInteger(key, "Lines", 1);
        ini.WriteString(key, "Line1", "Описание " + std::to_string(r));
        ini.WriteString(key, "Col0", "Исполнитель " + std::to_string(r));
        ini.WriteString(key, "Col1", "Album " + std::to_string(r));
        // The value differs from record to record, so a test can tell which one a row came from:
        // record 3 holds 67.
        ini.WriteInteger(key, "Col2", 64 + r);
        // A column can hold several dictionary values as numbers separated by semicolons. 3 and 1
        // of the first dictionary read as "Джаз, Рок", in the order stored.
        ini.WriteString(key, "Col3", "3;1");
    }
    // This comes after the last write, so the values above are given in plain and enciphered on
    // their way to the file. "Common" is exempt because the base's name, its version and its kind
    // of protection have to be readable before a password has been typed.
    if (recipe.protection != TBaseRecipe::None) {
        ini.ExemptSection = "Common";
        ini.SetKey(recipe.password);
    }
}

// Messages carry their key and placeholders, so a test reads which message came with what.
const char kTestLanguage[] = "MessageBaseNotFound=NotFound %BaseFile%\n"
                             "MessageOldBaseFormat=OldFormat %BaseFile%\n"
                             "MessageOldProgramVersion=NewerVersion %BaseFile%\n"
                             "MessageBaseCorrupt=Corrupt %BaseFile%\n"
                             "MessageIncorrect_RO_Password=WrongReadOnlyPassword\n"
                             "MessageIncorrectPassword=WrongPassword\n"
                             "MessageLoadingBase=Loading\n"
                             "MessageAutoSaveProcess=Saving\n"
                             "MessageNoSavetoOpenedBase=AlreadyOpen\n"
                             "MessageNoCreate=NoCreate %BaseFile%\n"
                             "MessageExit=Exit?\n"
                             "MessageBaseNotSaved=NotSaved %BaseFile%\n"
                             "MessageLogNotSaved=LogNotSaved %BaseFile%\n"
                             "MessageBaseDamaged=Damaged %BaseFile% %CopyFile%\n"
                             "MessageBaseTooLarge=TooLarge %BaseFile%\n"
                             "MessageExitUnsaved=QuitAnyway?\n"
                             "MessageBaseLockedBy=LockedBy %BaseFile% %User%\n"
                             "MessageBaseLockStale=Stale %BaseFile% %User%\n";

// The catalogue is declared last because it is built on the four objects above it, and it goes
// away first, while the folder with its files and locks still exists. It works on the fixture's
// own setup, so a test may change a setting at any time between two calls.
struct CatalogueTest : ::testing::Test {
    TTempFolder dir;
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{kToday};
    TCatalogue catalogue{setup, ui, window, clock};

    // The texts are shared by the whole program rather than held by a catalogue, so they are
    // loaded once for the suite and replaced again after its last test.
    static void SetUpTestSuite() { LoadLanguageFromBytes(kTestLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // Calling this again with the same name writes the file afresh, which loops over several cases
    // rely on.
    std::string Base(const std::string& name, const TBaseRecipe& recipe = {}) {
        const std::string path = dir.File(name);
        WriteBase(path, recipe);
        return path;
    }
    // Record keys of the base in tab b, in the order of its rows.
    std::vector<std::string> Keys(int b) {
        std::vector<std::string> keys;
        for (const auto& row : catalogue.Bases[size_t(b)]->base) keys.push_back(row.Text(rfKey));
        return keys;
    }
};

} // namespace

// ---- Opening -----------------------------------------------------------------------------------------

TEST_F(CatalogueTest, OpensAPlainBaseIntoRows) {
    const std::string path = Base("plain.ovb");
    // The second argument asks for a reload of a base that is open already, the third keeps
    // failures quiet. The result is the index of the base and its tab, or -1.
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    const TBase& base = *catalogue.Bases[0];
    EXPECT_EQ(base.name, "Test base");
    EXPECT_EQ(base.lastId, 5);
    EXPECT_EQ(Keys(0), (std::vector<std::string>{"00001", "00003", "00005"}))
        << "erased records leave no gap";
    // Record 2 is erased, so row 1 is record 3, and the checks below expect the values WriteBase
    // made for 3: an entry day three days back and 67 in the third column.
    const TRow& row = base.base[1];
    // A row is ten fixed slots followed by one per column, so this base of four columns has 14.
    ASSERT_EQ(row.size(), size_t(base.cols) + 10);
    EXPECT_EQ(row[rfEntered], std::to_string(DayNumber(kToday) - 3));
    EXPECT_EQ(row[rfLines], "1");
    EXPECT_EQ(row[rfImages], "0") << "missing keys take their defaults";
    EXPECT_EQ(row[7], "");
    EXPECT_EQ(row[rfFirstColumn], "Исполнитель 3");
    EXPECT_EQ(row[rfFirstColumn + 2], "67");
    EXPECT_EQ(base.columns[1].width, 120);
    EXPECT_FALSE(base.columns[2].show);
    EXPECT_EQ(base.columns[3].colType, 31);
    // WriteBase stores no order, so a column takes its own position, counted from 1.
    EXPECT_EQ(base.columns[3].order, 4);
    // Contact numbers start at 1 and are used as indexes, so Last=2 gives three entries with the
    // first one standing for no contact.
    ASSERT_EQ(base.contacts.size(), 3u);
    EXPECT_EQ(base.contacts[1].debtFont, 255);
    EXPECT_EQ(base.contacts[1].ownerFont, -1);
    ASSERT_EQ(base.dictionaries.size(), 2u);
    EXPECT_EQ(base.dictionaries[0], (std::vector<std::string>{"Жанры", "Рок", "", "Джаз"}));
    EXPECT_EQ(base.dictionaries[1], (std::vector<std::string>{"Dict2"})) << "a dictionary without a name";
    // Value numbers index the dictionary directly, as item 0 is its name: 3 is "Джаз" and 1 is
    // "Рок".
    EXPECT_EQ(DictValueText(base, 1, row[rfFirstColumn + 3], false), "Джаз, Рок");
    EXPECT_EQ(base.carriers.back(), "Blu-ray");
    // Six entries stand in front of the base's own carrier, which is therefore the seventh and
    // last.
    EXPECT_EQ(base.carriers.size(), 7u);
    EXPECT_EQ(base.filter.sortCol, 1);
    EXPECT_TRUE(base.filter.sortBack);
    EXPECT_EQ(base.filter.values.size(), 4u);
    EXPECT_EQ(base.searchCol, 2);
    EXPECT_FALSE(base.ini->ReadOnly);

    EXPECT_EQ(window.tabs, std::vector<std::string>{"Test base"});
    // The order matters: the rows are sorted before the tab appears, and the base is shown when
    // both are ready.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"SortBase 0", "AddTab Test base", "ShowBase 0 -1 first"}));
    EXPECT_EQ(catalogue.RecentFiles.front(), path);
    EXPECT_FALSE(ui.ProgressVisible());
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(FileExists(dir.File("plain.log"))) << "a writable base gets its log file";
    EXPECT_EQ(ReadFileBytes(dir.File("plain.log")), "");
}

// Which sections are records: names of at least five characters that are a number from 1 to
// "LastID", without a sign, and without a leading zero beyond five characters.
TEST_F(CatalogueTest, RecordSectionsAreTheNumbersUpToLastId) {
    const std::string path = dir.File("names.ovb");
    std::string text =
        "[Common]\r\nBaseName=Names\r\nLastID=100001\r\nMinorVersion=201\r\nCreateDate=45000\r\n"
        "Signature=" +
        MakeSignature(45000, "") + "\r\n\r\n[Format]\r\nCols=3\r\n\r\n";
    // Four of the twelve pass. "0002" is too short, "000003" has a zero too many, the signs and
    // letters rule out four more along with "0x001", "00000" is below 1, and "100002" is above
    // LastID.
    for (const char* name : {"00001", "0002", "000003", "-0004", "+0005", "00000", "0000a", "100001",
                             "100002", "00006", "99999", "0x001"})
        text += std::string("[") + name + "]\r\nEnt=1\r\nCol0=" + name + "\r\n\r\n";
    WriteFileBytes(path, text);
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    std::vector<std::string> keys;
    for (const TRow& row : catalogue.Bases[0]->base) keys.push_back(row.Text(rfKey));
    // Sorted as texts so that the check does not depend on the order of loading; "100001"
    // therefore comes before "99999".
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"00001", "00006", "100001", "99999"}));
}

// A record's entry day is kept as the number it is, written as the program writes numbers;
// "-1" and a value that is no number leave the record out.
TEST_F(CatalogueTest, EntryDaysAreKeptAsNumbers) {
    // The first text is what the file holds, the second what the row should show, with a null
    // pointer for a record that is left out. -7 is kept while -1 is not, so it is that one value,
    // not the sign, that excludes a record.
    const std::pair<const char*, const char*> cases[] = {{"45999", "45999"},  {"+45999", "45999"},
                                                         {"045999", "45999"}, {"0", "0"},
                                                         {"00", "0"},         {"-7", "-7"},
                                                         {"-1", nullptr},     {"x", nullptr},
                                                         {"", nullptr},       {"2147483647", "2147483647"},
                                                         {"12 ", "12"}};
    const std::string path = dir.File("entry.ovb");
    std::string text =
        "[Common]\r\nBaseName=Entry\r\nLastID=00011\r\nMinorVersion=201\r\nCreateDate=45000\r\n"
        "Signature=" +
        MakeSignature(45000, "") + "\r\n\r\n[Format]\r\nCols=3\r\n\r\n";
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        char key[24];
        // Case i becomes record i + 1, so the eleven cases fill 00001 to 00011. LastID in the text
        // above has to grow with the list, or added cases would lie beyond it and not be loaded.
        std::snprintf(key, sizeof key, "%05zu", i + 1);
        text += std::string("[") + key + "]\r\nEnt=" + cases[i].first + "\r\n\r\n";
        if (cases[i].second) expected.push_back(std::string(key) + " " + cases[i].second);
    }
    WriteFileBytes(path, text);
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    std::vector<std::string> loaded;
    for (const TRow& row : catalogue.Bases[0]->base)
        loaded.push_back(row.Text(rfKey) + " " + row.Text(rfEntered));
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, expected);
}

TEST_F(CatalogueTest, LoadsKeysWhateverTheirOrderAndSpelling) {
    // Written by hand: record keys in no particular order, in other cases and with blanks round
    // their names, record sections out of number order, and leading sections after the records.
    const std::string path = dir.File("hand.ovb");
    std::string text = "[Common]\r\nBaseName=Hand\r\nLastID=00004\r\nMinorVersion=201\r\nCreateDate=45000\r\n"
                       "Signature=" +
                       MakeSignature(45000, "") +
                       "\r\n\r\n"
                       "[Format]\r\nCols=3\r\nCol0=0\r\nCol1=1\r\nCol2=21\r\nDicts=1\r\n\r\n"
                       "[00003]\r\nCol2=5\r\n LINES =2\r\nLine1=a\r\nLine2=b\r\nimgs=1\r\nImg1=c.jpg\r\n"
                       "Col0=Third\r\ngdt=40000\r\nGiv=2\r\nEnt=46000\r\nhoz=1\r\n\r\n"
                       "[00001]\r\nEnt=45999\r\nCol1==with equals\r\nCol0=First\r\n\r\n"
                       "[00002]\r\nCol0=No Ent: erased\r\n\r\n"
                       "[Columns]\r\nName1=Artist\r\nWidth2=77\r\nShow3=0\r\n\r\n"
                       "[Dict1]\r\nLast=1\r\n1=Rock\r\n\r\n"
                       "[Dict0]\r\nLast=2\r\n2=Boris\r\n2.bd=7\r\n\r\n"
                       "[Carriers]\r\nCount=1\r\n1=Tape\r\n\r\n";
    WriteFileBytes(path, text);
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    const TBase& base = *catalogue.Bases[0];
    std::vector<std::vector<std::string>> rows;
    for (const TRow& row : base.base) {
        rows.emplace_back();
        for (size_t i = 0; i < row.size(); ++i) rows.back().push_back(row.Text(i));
    }
    using Row = std::vector<std::string>;
    // The slots are key, entry day, Hoz, Giv, GDt, the counts of lines and pictures, three empty
    // ones and the columns. Record 1 comes first although the file has 3 before it, and record 2
    // is missing for want of an entry day. A key ends at the first equals sign, so the second one
    // in "Col1==with equals" belongs to the value.
    EXPECT_EQ(rows, (std::vector<Row>{
                        {"00001", "45999", "0", "0", "0", "0", "0", "", "", "", "First", "=with equals", ""},
                        {"00003", "46000", "1", "2", "40000", "2", "1", "", "", "", "Third", "", "5"}}));
    ASSERT_EQ(base.columns.size(), 3u);
    EXPECT_EQ(base.columns[0].name, "Artist");
    // Without a Name key a column is called by its number, and the dictionary below takes its
    // section name in the same way.
    EXPECT_EQ(base.columns[1].name, "2");
    EXPECT_EQ(base.columns[1].width, 77);
    EXPECT_FALSE(base.columns[2].show);
    EXPECT_EQ(base.columns[2].colType, 21);
    EXPECT_EQ(base.columns[2].order, 3);
    EXPECT_EQ(base.dictionaries, (std::vector<std::vector<std::string>>{{"Dict1", "Rock"}}));
    // Contact 1 has no keys at all, yet it keeps its place, so that Boris is still found under
    // number 2.
    ASSERT_EQ(base.contacts.size(), 3u);
    EXPECT_EQ(base.contacts[2].name, "Boris");
    EXPECT_EQ(base.contacts[2].debtBack, 7);
    EXPECT_EQ(base.carriers.back(), "Tape");
}

TEST_F(CatalogueTest, ProgressAdvancesInStepsOfFivePercent) {
    TBaseRecipe recipe;
    // With 100 records, one record is one percent, which makes the steps easy to count.
    recipe.lastId = 100;
    recipe.erased = {};
    catalogue.OpenBaseFile(Base("hundred.ovb", recipe), false, false);
    std::vector<std::string> shown;
    for (const auto& i : ui.Transcript())
        if (i.kind == TInteraction::Kind::ProgressShown) shown.push_back(i.text);
    // The first record gives 1%, and a new text follows when at least five more percent are done.
    // From 1 to 96 that makes 20 texts, and the 0% in front is the 21st.
    ASSERT_EQ(shown.size(), 21u); // " 0%" before loading, then 1%, 6%, ..., 96%
    EXPECT_EQ(shown[0], "Loading 0%");
    EXPECT_EQ(shown[1], "Loading 1%");
    EXPECT_EQ(shown[2], "Loading 6%");
    EXPECT_EQ(shown.back(), "Loading 96%");
}

TEST_F(CatalogueTest, FailuresOfOpening) {
    struct Case {
        const char* name;
        TBaseRecipe recipe;
        std::string signature; // replaces the stored one when set
        // Passed on as the third argument of OpenBaseFile.
        bool quiet;
        std::vector<std::string> messages;
        // Kept apart from the messages, because a newer version is reported and opens all the
        // same.
        bool opens;
    };
    TBaseRecipe noVersion;
    noVersion.writeVersion = false;
    TBaseRecipe newer;
    newer.minorVersion = 202;
    // Enciphered with the right key but holding another text, so it deciphers well and fails on
    // its content.
    const std::string forged = TextCoDec::encode("01.01.2000 Something else", SignatureKey());
    const Case cases[] = {
        {"no MinorVersion", noVersion, "", false, {"OldFormat %"}, false},
        {"newer version", newer, "", false, {"NewerVersion %"}, true},
        {"wrong signature", {}, forged, false, {"Corrupt %"}, false},
        {"wrong signature, quiet", {}, forged, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUserInterface caseUi;
        TRecordingMainWindow caseWindow;
        TCatalogue cat(setup, caseUi, caseWindow, clock);
        const std::string path = Base("case.ovb", c.recipe);
        // Done after WriteBase, which stores a matching signature. The block writes the file when
        // it ends, before the base is opened.
        if (!c.signature.empty()) {
            TIniFile ini(path, false);
            ini.WriteString("Common", "Signature", c.signature);
        }
        const int b = cat.OpenBaseFile(path, false, c.quiet);
        EXPECT_EQ(b >= 0, c.opens);
        std::vector<std::string> expected;
        // The path is not known when the table is built, so '%' holds its place. The text is
        // copied, since replace changes it.
        for (std::string m : c.messages) expected.push_back(m.replace(m.find('%'), 1, path));
        EXPECT_EQ(caseUi.Messages(), expected);
        EXPECT_EQ(cat.RecentFiles.front(), path) << "the recent list gains the file either way";
        EXPECT_EQ(caseWindow.tabs.size(), c.opens ? 1u : 0u);
    }
}

// A base cut inside a line (a crash or a full disk while another program copied it) says so,
// opens read-only, never replaces the backup and is never written back; protected or not.
TEST_F(CatalogueTest, CutBaseIsReportedDamagedAndLeftAsItIs) {
    for (const auto protection :
         {TBaseRecipe::None, TBaseRecipe::ReadOnlyPassword, TBaseRecipe::FullPassword}) {
        SCOPED_TRACE(int(protection));
        TBaseRecipe recipe;
        recipe.protection = protection;
        recipe.password = "pw";
        const std::string path = Base("cut.ovb", recipe);
        const std::string whole = ReadFileBytes(path);
        // The header "[00003]" and its line end are nine bytes, so twelve bytes reach three
        // characters into the record's first line.
        size_t cutAt = whole.find("[00003]") + 12; // inside the record's first line
        while (whole[cutAt - 1] == '\r' || whole[cutAt - 1] == '\n') ++cutAt;
        const std::string cut = whole.substr(0, cutAt);
        WriteFileBytes(path, cut);
        // A text that cannot come from copying the base, so any backup taken at the opening would
        // show. MakeBackUp is switched on for the same reason.
        WriteFileBytes(dir.File("cut.bak"), "the good backup");
        setup.MakeBackUp = true;
        if (protection != TBaseRecipe::None) ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Damaged " + path + " " + dir.File("cut.bak")});
        TBase& base = *catalogue.Bases[0];
        EXPECT_TRUE(base.ini->ReadOnly);
        EXPECT_TRUE(base.log->LogReadOnly);
        // Record 3 lost its entry day with the cut and is left out; what follows it is not in the
        // file at all.
        EXPECT_EQ(Keys(0), std::vector<std::string>{"00001"}) << "what the file holds is shown";
        // A writable base stores its sort column at closing, so this gives the closing something
        // it has to hold back.
        base.filter.sortCol = 3;
        ASSERT_TRUE(catalogue.CloseCurrentBase());
        EXPECT_EQ(ReadFileBytes(path), cut);
        EXPECT_EQ(ReadFileBytes(dir.File("cut.bak")), "the good backup");
        // The user interface is shared by the three passes, and each one compares the complete
        // list of messages.
        ui.ClearTranscript();
    }
}

// Every cut of a base is seen when opening can see it: inside a line, between the CR and the LF of a
// line end, or before the end of what "Format" names (the columns' types, the dictionaries). Only a
// cut at a line end after all of that opens without a word, since the format has no end marker.
TEST_F(CatalogueTest, EveryCutOfABaseOpeningCanSeeIsReported) {
    for (const auto protection : {TBaseRecipe::None, TBaseRecipe::ReadOnlyPassword}) {
        SCOPED_TRACE(int(protection));
        TBaseRecipe recipe;
        recipe.protection = protection;
        recipe.password = "pw";
        const std::string path = Base("cuts.ovb", recipe);
        const std::string whole = ReadFileBytes(path);
        // The last line of what "Format" names: the count of the last dictionary, written after the
        // column types.
        const size_t lastDictionary = whole.find("[Dict2]\r\nLast=");
        ASSERT_NE(lastDictionary, std::string::npos);
        ASSERT_LT(whole.find("[Format]"), lastDictionary);
        // The search starts nine bytes on, behind "[Dict2]" and its line end, so it finds the end
        // of the line with the count. Adding 2 puts structureEnd behind that line's CR and LF.
        const size_t structureEnd = whole.find("\r\n", lastDictionary + 9) + 2;
        // Records have to come after the structure, or a cut among them would be judged by the
        // wrong rule.
        ASSERT_LT(structureEnd, whole.find("[00001]"));
        int seen = 0, silent = 0;
        // Tries each length from one byte to one short of the whole file. The empty file is a case
        // of ForeignFilesAreToldApart.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            const std::string part = whole.substr(0, cut);
            WriteFileBytes(path, part);
            TScriptedUserInterface caseUi;
            TRecordingMainWindow caseWindow;
            TCatalogue cat(setup, caseUi, caseWindow, clock);
            // The answer is queued for short cuts too, although opening may fail before a password
            // is asked for; nothing here demands that it is used.
            if (protection != TBaseRecipe::None) caseUi.AnswerPassword(TPasswordOutcome::Ok, "pw");
            const int b = cat.OpenBaseFile(path, false, false);
            const bool quietlyOpened = b >= 0 && caseUi.Messages().empty();
            // The last byte kept has to be the LF. A part that ends with the CR still counts as a
            // visible cut.
            const bool unseenCut = cut >= structureEnd && whole[cut - 1] == '\n';
            // On a failure the last 40 bytes of the part show where the cut fell.
            EXPECT_EQ(quietlyOpened, unseenCut) << part.substr(part.size() > 40 ? part.size() - 40 : 0);
            // A cut that was refused has left no base to look at, so this concerns those that
            // opened with a message.
            if (b >= 0 && !unseenCut) {
                EXPECT_TRUE(cat.Bases[size_t(b)]->ini->ReadOnly) << "a cut base is never written";
            }
            (quietlyOpened ? silent : seen) += 1;
        }
        // Keeps the loop honest: silent cuts do occur, and they are fewer than the reported ones.
        EXPECT_GT(silent, 0);
        EXPECT_GT(seen, silent);
    }
}

// The password check section is written last: without it, a base whose rest the typed password
// deciphers is damaged, not protected by another password. One the password does not decipher
// is damaged too, never "wrong password".
TEST_F(CatalogueTest, ProtectedBaseWithoutItsCheckSectionIsDamaged) {
    TBaseRecipe recipe;
    recipe.protection = TBaseRecipe::FullPassword;
    recipe.password = "pw";
    const std::string path = Base("nocheck.ovb", recipe);
    {
        // Opened without a key, so the enciphered values are carried over as they stand and just
        // the one section goes.
        TIniFile ini(path, false);
        ini.EraseSection("CheckSum");
    }
    const std::string bytes = ReadFileBytes(path);
    // The file still ends with a complete line. The damage can then be noticed by the missing
    // section alone, not by a line cut short.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    // A password that does not decipher the rest gives no rows to show, so the base is refused as
    // corrupt.
    ui.AnswerPassword(TPasswordOutcome::Ok, "other");
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Corrupt " + path});

    ui.ClearTranscript();
    ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Damaged " + path + " " + dir.File("nocheck.bak")});
    EXPECT_TRUE(catalogue.Bases[0]->ini->ReadOnly);
    // Three rows and a readable name show that the typed password really did decipher the records.
    EXPECT_EQ(catalogue.Bases[0]->base.size(), 3u);
    EXPECT_EQ(catalogue.Bases[0]->base[0][rfFirstColumn], "Исполнитель 1");
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    // The read-only base was closed without writing, so the missing section was not added either.
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Files that are no base of this program get a clear answer, the large and the headerless ones
// without being read whole; a UTF-8 byte-order mark is no obstacle.
TEST_F(CatalogueTest, ForeignFilesAreToldApart) {
    const std::string plain = ReadFileBytes(Base("plain.ovb"));
    std::string utf16 = "\xFF\xFE";
    // Puts a zero byte behind each byte of the base, the shape that plain Latin text has in UTF-16
    // with the low byte first.
    for (const char c : plain) utf16 += std::string{c, '\0'};
    std::string badVersion = plain;
    // The new text is as long as the one it replaces, 16 characters, so nothing else in the file
    // moves.
    badVersion.replace(badVersion.find("MinorVersion=201"), 16, "MinorVersion=2x1");
    const struct {
        const char* what;
        std::string bytes;
        const char* message; // "" when the base opens without one
    } cases[] = {
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + plain, ""},
        {"UTF-16", utf16, "Corrupt"},
        {"version damaged", badVersion, "Corrupt"},
        {"no Common", "[Other]\r\nKey=Value\r\n\r\n", "Corrupt"},
        {"no section in the first 64 KB", std::string(70000, '\0') + plain, "Corrupt"},
        {"empty file", "", "Corrupt"},
    };
    // The cases share one file name, so a base that opened is closed before the next case writes
    // its bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedUserInterface caseUi;
        TRecordingMainWindow caseWindow;
        TCatalogue cat(setup, caseUi, caseWindow, clock);
        const std::string path = dir.File("foreign.ovb");
        WriteFileBytes(path, c.bytes);
        const int b = cat.OpenBaseFile(path, false, false);
        // Tests the first character of the text: an empty one means that no message is expected.
        const std::string message = *c.message ? std::string(c.message) + " " + path : std::string();
        EXPECT_EQ(caseUi.Messages(),
                  message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
        EXPECT_EQ(b >= 0, message.empty());
        if (b >= 0) {
            EXPECT_EQ(cat.Bases[0]->base.size(), 3u);
            ASSERT_TRUE(cat.CloseCurrentBase());
        }
        // A refused file stays where it is.
        EXPECT_TRUE(FileExists(path));
    }

    // Larger than 1 GiB (a sparse file): refused at once.
    const std::string huge = dir.File("huge.ovb");
    WriteFileBytes(huge, plain);
    // Truncating to a larger size extends the file without filling the disk. One byte above 1 GiB
    // is just past the limit, and the start is still a valid base, so the size alone decides.
    ASSERT_EQ(::truncate(huge.c_str(), (off_t(1) << 30) + 1), 0);
    EXPECT_EQ(catalogue.OpenBaseFile(huge, false, false), -1);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"TooLarge " + huge});
}

TEST_F(CatalogueTest, MissingFile) {
    const std::string path = dir.File("nowhere.ovb");
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"NotFound " + path});
    EXPECT_EQ(ui.MessageKinds(), std::vector<TMessageKind>{TMessageKind::Error})
        << "a failure, not information";
    // The list of recent files takes the name before it is known whether the file opens.
    EXPECT_EQ(catalogue.RecentFiles, std::vector<std::string>{path});
}

TEST_F(CatalogueTest, OldVersionIsUpgradedWhenWritten) {
    TBaseRecipe recipe;
    recipe.minorVersion = 200;
    const std::string path = Base("old.ovb", recipe);
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    // The opening itself reports nothing about the older version; the new number reaches the file
    // with the closing write.
    EXPECT_TRUE(catalogue.CloseCurrentBase());
    TIniFile ini(path, true);
    EXPECT_EQ(ini.ReadInteger("Common", "MinorVersion", 0), 201);
}

TEST_F(CatalogueTest, AlreadyOpenBaseIsShownOrReloaded) {
    const std::string a = Base("a.ovb");
    const std::string b = Base("b.ovb");
    catalogue.OpenBaseFile(a, false, false);
    catalogue.OpenBaseFile(b, false, false);
    window.calls.clear();
    // Blanks round the name are removed before it is compared with the open bases, and the result
    // is the index of the tab already there.
    EXPECT_EQ(catalogue.OpenBaseFile("  " + a + " ", false, false), 0) << "trimmed, without regard to case";
    // ShowBase is the one call: nothing was sorted and no tab was added, so the file was not
    // loaded a second time.
    EXPECT_EQ(window.calls, std::vector<std::string>{"ShowBase 0 1"});
    EXPECT_EQ(catalogue.Bases.size(), 2u);

    // Reload drops the unsaved change and reads the file again, into a tab at the end.
    catalogue.Bases[0]->ini->WriteString("00001", "Col0", "changed in memory");
    // Store and row are changed together, as an edit would leave them, so a reload that kept
    // either one would be noticed.
    catalogue.Bases[0]->base[0].Set(rfFirstColumn, "changed in memory");
    const int reloaded = catalogue.OpenBaseFile(a, true, false);
    // The old copy in tab 0 is closed, which moves b.ovb from 1 to 0, and the file read again goes
    // behind it as tab 1.
    ASSERT_EQ(reloaded, 1);
    EXPECT_EQ(window.tabs, (std::vector<std::string>{"Test base", "Test base"}));
    EXPECT_EQ(catalogue.Bases[1]->ini->FileName, a);
    EXPECT_EQ(catalogue.Bases[1]->base[0][rfFirstColumn], "Исполнитель 1");
    // Reads the disk apart from the open base: closing the old copy must not have written the
    // dropped change.
    TIniFile onDisk(a, true);
    EXPECT_EQ(onDisk.ReadString("00001", "Col0", ""), "Исполнитель 1");
}

TEST_F(CatalogueTest, ReadOnlyPassword) {
    TBaseRecipe recipe;
    recipe.protection = TBaseRecipe::ReadOnlyPassword;
    recipe.password = "Читатель";
    struct Case {
        const char* name;
        TPasswordOutcome outcome;
        std::string typed;
        bool readOnly;
        std::vector<std::string> messages;
    };
    // A wrong or empty password does not keep the base shut, it opens read-only with a warning.
    // The read-only button leads to the same state without one.
    const Case cases[] = {
        {"right password", TPasswordOutcome::Ok, "Читатель", false, {}},
        {"read-only button", TPasswordOutcome::ReadOnly, "", true, {}},
        {"wrong case", TPasswordOutcome::Ok, "читатель", true, {"WrongReadOnlyPassword"}},
        {"empty", TPasswordOutcome::Ok, "", true, {"WrongReadOnlyPassword"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUserInterface caseUi;
        TRecordingMainWindow caseWindow;
        TCatalogue cat(setup, caseUi, caseWindow, clock);
        caseUi.AnswerPassword(c.outcome, c.typed);
        const int b = cat.OpenBaseFile(Base("ro.ovb", recipe), false, false);
        ASSERT_EQ(b, 0);
        // The password question is the first thing the user sees. Its text has the base's name,
        // read from "Common", and the mark that read-only is on offer.
        EXPECT_EQ(caseUi.Transcript().front().text, "Test base [read-only allowed]");
        EXPECT_EQ(cat.Bases[0]->ini->ReadOnly, c.readOnly);
        // Base and log go together: a log that could still be written would record changes the
        // base does not keep.
        EXPECT_EQ(cat.Bases[0]->log->LogReadOnly, c.readOnly);
        EXPECT_TRUE(cat.Bases[0]->hasRoPassword);
        EXPECT_EQ(caseUi.Messages(), c.messages);
        for (const TMessageKind kind : caseUi.MessageKinds())
            EXPECT_EQ(kind, TMessageKind::Warning) << "the base still opens, read-only";
        EXPECT_EQ(cat.Bases[0]->base[0][rfFirstColumn], "Исполнитель 1") << "deciphered either way";
    }
}

TEST_F(CatalogueTest, FullPassword) {
    TBaseRecipe recipe;
    recipe.protection = TBaseRecipe::FullPassword;
    recipe.password = "Secret";
    const std::string path = Base("full.ovb", recipe);
    // The base was written with its key set, so a name from its records cannot be found in the
    // bytes.
    EXPECT_EQ(ReadFileBytes(path).find("Исполнитель"), std::string::npos);

    // Giving up the question is no error: the result is -1 but no message appears.
    ui.AnswerPassword(TPasswordOutcome::Cancel);
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
    EXPECT_TRUE(ui.Messages().empty());

    // The same letters in another case are another password. Unlike with the read-only kind, the
    // base stays shut.
    ui.AnswerPassword(TPasswordOutcome::Ok, "secret");
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"WrongPassword"});
    EXPECT_EQ(ui.MessageKinds(), std::vector<TMessageKind>{TMessageKind::Error});
    EXPECT_TRUE(window.tabs.empty());

    ui.AnswerPassword(TPasswordOutcome::Ok, "Secret");
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    // The progress text is taken away as the last step, so nothing is left on the screen after a
    // successful opening.
    EXPECT_EQ(ui.Transcript().back().kind, TInteraction::Kind::ProgressHidden);
    EXPECT_TRUE(catalogue.Bases[0]->hasPassword);
    EXPECT_FALSE(catalogue.Bases[0]->ini->ReadOnly);
    EXPECT_EQ(catalogue.Bases[0]->base[2][rfFirstColumn + 1], "Album 5");
    EXPECT_EQ(catalogue.Bases[0]->dictionaries[0][1], "Рок");
}

TEST_F(CatalogueTest, RoundTripsThroughAutosaveAndClose) {
    for (const auto protection :
         {TBaseRecipe::None, TBaseRecipe::ReadOnlyPassword, TBaseRecipe::FullPassword}) {
        SCOPED_TRACE(int(protection));
        TBaseRecipe recipe;
        recipe.protection = protection;
        recipe.password = "pw";
        const std::string path = Base("trip.ovb", recipe);
        // With one minute set, a single tick is enough to save.
        setup.AutoSaveMinutes = 1;
        if (protection != TBaseRecipe::None) ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
        TBase& base = *catalogue.Bases[0];
        // The store is what gets saved and the row is what the window shows, so a change has to be
        // made in both.
        base.ini->WriteString("00003", "Col1", "Изменено");
        base.base[1].Set(rfFirstColumn + 1, "Изменено");
        base.filter.sortCol = 3;

        catalogue.AutoSaveTick();
        {
            // Looks at the file while the base is still open, so what it finds comes from the
            // autosave, not from closing.
            TIniFile saved(path, true);
            saved.ExemptSection = "Common";
            if (protection != TBaseRecipe::None) {
                // Before ApplyKey the store returns the value as it lies in the file, which has to
                // be the text enciphered with the typed password. After it, the same key reads in
                // plain.
                EXPECT_EQ(saved.ReadString("00003", "Col1", ""), TextCoDec::encode("Изменено", "pw"));
                saved.ApplyKey("pw");
            }
            EXPECT_EQ(saved.ReadString("00003", "Col1", ""), "Изменено");
            EXPECT_EQ(saved.ReadInteger("Format", "SortCol", -1), 1)
                << "the sort state waits for the closing";
        }
        ASSERT_TRUE(catalogue.CloseCurrentBase());
        EXPECT_EQ(window.calls.back(), "ShowNoBaseState");

        // Closing forgets the password, so the second opening asks again and needs an answer of
        // its own.
        if (protection != TBaseRecipe::None) ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
        EXPECT_EQ(catalogue.Bases[0]->base[1][rfFirstColumn + 1], "Изменено");
        EXPECT_EQ(catalogue.Bases[0]->filter.sortCol, 3);
        ASSERT_TRUE(catalogue.CloseCurrentBase());
        EXPECT_TRUE(ui.Messages().empty());
    }
}

TEST_F(CatalogueTest, BackupCopyIsByteForByte) {
    const std::string path = Base("backed.ovb");
    WriteFileBytes(dir.File("backed.bak"), "an older backup");
    setup.MakeBackUp = true;
    const std::string before = ReadFileBytes(path);
    catalogue.OpenBaseFile(path, false, false);
    // The copy is taken at the opening and replaces the older backup, so it holds the base as it
    // was before any change of this session.
    EXPECT_EQ(ReadFileBytes(dir.File("backed.bak")), before);
}

TEST_F(CatalogueTest, OverdueScan) {
    TBaseRecipe recipe;
    recipe.lastId = 4;
    recipe.erased = {};
    // The limit below is 15 days, and a record counts as overdue when more have passed: 16 and 40
    // are listed, 15 is not.
    recipe.lentDaysAgo = {{1, 16}, {2, 15}, {3, 40}};
    const std::string path = Base("lent.ovb", recipe);
    {
        // The recipe can store just numbers as lending days, so the unreadable one is written
        // afterwards.
        TIniFile ini(path, false);
        ini.WriteString("00004", "Giv", "2");
        ini.WriteString("00004", "GDt", "not a day"); // counts as today: 0 days away
    }
    setup.DebtWarnings = true;
    setup.DebtWarningDays = 15;
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    // An entry holds the index of the base, the contact number, the record key and the days since
    // lending.
    EXPECT_EQ(catalogue.OverdueList,
              (std::vector<TOverdueEntry>{{0, "1", "00001", 16}, {0, "1", "00003", 40}}));
    // The window is told through a queued event, which comes last, after the base has been shown.
    EXPECT_EQ(window.calls.back(), "QueueEvent 2");

    // Reloading the rows (after a deletion, say) does not scan again.
    catalogue.LoadBase(0);
    EXPECT_EQ(catalogue.OverdueList.size(), 2u);
    // Closing the base takes its entries out of the list.
    catalogue.CloseCurrentBase();
    EXPECT_TRUE(catalogue.OverdueList.empty());

    // A reopening (Save As, structure change) does not scan either.
    catalogue.Reopening = true;
    // The same file with the same lent records gave two entries above, so the empty list is due to
    // the flag.
    catalogue.OpenBaseFile(path, false, false);
    EXPECT_TRUE(catalogue.OverdueList.empty());
}

TEST_F(CatalogueTest, LogIsReadOnlyWhenSwitchedOff) {
    setup.LogEnabled = false;
    catalogue.OpenBaseFile(Base("nolog.ovb"), false, false);
    EXPECT_TRUE(catalogue.Bases[0]->log->LogReadOnly);
    // The log object exists all the same, so code that uses it needs no check for null; it just
    // creates no file.
    EXPECT_FALSE(FileExists(dir.File("nolog.log")));
}

// ---- Closing -----------------------------------------------------------------------------------------

TEST_F(CatalogueTest, ClosingMovesTheCurrentTab) {
    struct Case {
        int close;
        std::vector<std::string> remaining;
        int current;
    };
    // The tab to the left of the closed one becomes current, and for the first tab the new first
    // one. Closing 2 leads to 1, closing 1 to 0, and closing 0 stays at 0.
    const Case cases[] = {{0, {"B", "C"}, 0}, {1, {"A", "C"}, 0}, {2, {"A", "B"}, 1}};
    for (const auto& c : cases) {
        TScriptedUserInterface caseUi;
        TRecordingMainWindow caseWindow;
        TCatalogue cat(setup, caseUi, caseWindow, clock);
        for (const char* name : {"A", "B", "C"}) {
            TBaseRecipe recipe;
            recipe.name = name;
            cat.OpenBaseFile(Base(std::string(name) + ".ovb", recipe), false, false);
        }
        // CloseCurrentBase takes its base from the window's current tab, which would be the last
        // one opened.
        caseWindow.SetCurrentTab(c.close);
        ASSERT_TRUE(cat.CloseCurrentBase());
        EXPECT_EQ(caseWindow.tabs, c.remaining);
        EXPECT_EQ(caseWindow.current, c.current);
        EXPECT_EQ(caseWindow.calls.back(), "ShowBase " + std::to_string(c.current) + " -1 first");
        // Bases and tabs are matched by index, so both lists have to lose the same place.
        std::vector<std::string> names;
        for (const auto& b : cat.Bases) names.push_back(b->name);
        EXPECT_EQ(names, c.remaining);
    }
}

TEST_F(CatalogueTest, ClosingWritesColumnWidthsAndSortState) {
    const std::string path = Base("sorted.ovb");
    catalogue.OpenBaseFile(path, false, false);
    catalogue.Bases[0]->filter.sortCol = 2;
    catalogue.Bases[0]->filter.sortBack = false;
    window.calls.clear();
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    // The column widths are taken while the tab still exists, and the two "Closing" calls enclose
    // the steps in which tabs and bases may not agree. With no base left, the empty state is
    // shown.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"Closing on", "SaveColumnWidths 0", "RemoveTab 0",
                                                      "Closing off", "ShowNoBaseState"}));
    TIniFile ini(path, true);
    EXPECT_EQ(ini.ReadInteger("Format", "SortCol", -1), 2);
    EXPECT_EQ(ini.ReadString("Format", "SortBack", ""), "0");
}

TEST_F(CatalogueTest, ReadOnlyBaseWritesNeitherFileNorLog) {
    TBaseRecipe recipe;
    recipe.protection = TBaseRecipe::ReadOnlyPassword;
    recipe.password = "x";
    const std::string path = Base("locked.ovb", recipe);
    // The log is there beforehand, so the last check reads a real file and sees whether anything
    // was added to it.
    WriteFileBytes(dir.File("locked.log"), "");
    const std::string before = ReadFileBytes(path);
    ui.AnswerPassword(TPasswordOutcome::ReadOnly);
    catalogue.OpenBaseFile(path, false, false);
    // This would be written by the closing of a writable base.
    catalogue.Bases[0]->filter.sortCol = 3;
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(ReadFileBytes(dir.File("locked.log")), "");
}

TEST_F(CatalogueTest, FailedWriteKeepsTheBaseOpen) {
    // A folder of its own, since its access mode is changed below and the fixture's folder has to
    // stay writable.
    TTempFolder sub;
    const std::string path = sub.File("unsaved.ovb");
    WriteBase(path, {});
    ::chown(path.c_str(), TScopedUnprivileged::UserId(), gid_t(-1));
    // Root may create files in a folder whatever its mode, so the test has to run as another user
    // for the write to fail. The optional allows that state to be left and entered again.
    std::optional<TScopedUnprivileged> unprivileged(std::in_place);
    catalogue.OpenBaseFile(path, false, false);
    catalogue.Bases[0]->ini->WriteString("00001", "Col0", "typed by the user");
    // The rights are needed back for a moment, because changing the mode of the folder takes its
    // owner or root.
    unprivileged.reset();
    // Mode 0555 forbids new files in the folder. The base can still be read, but the write that
    // closing needs now fails.
    ASSERT_EQ(::chmod(sub.Path().c_str(), 0555), 0);
    unprivileged.emplace();
    EXPECT_FALSE(catalogue.CloseCurrentBase());
    // The store reports the failed write first, then the catalogue says that the base was not
    // saved.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Write error to file " + path, "NotSaved " + path}));
    ASSERT_EQ(catalogue.Bases.size(), 1u);
    EXPECT_EQ(window.tabs.size(), 1u);
    EXPECT_EQ(catalogue.Bases[0]->ini->ReadString("00001", "Col0", ""), "typed by the user");

    // At exit the user is asked; No keeps the program and the base.
    setup.ConfirmExiting = false;
    // The messages of the first attempt would otherwise stand in front of those from the exit.
    ui.ClearTranscript();
    ui.AnswerYesNo(false);
    int settingsSaved = 0;
    EXPECT_FALSE(catalogue.ExitProgram([&] { ++settingsSaved; }));
    // The settings are saved before the bases are closed, so they are written even when the user
    // then decides to stay.
    EXPECT_EQ(settingsSaved, 1);
    EXPECT_EQ(catalogue.Bases.size(), 1u);
    EXPECT_EQ(ui.Transcript().back().text, "QuitAnyway?");

    // Once the folder can be written again, the same base closes normally.
    unprivileged.reset();
    ::chmod(sub.Path().c_str(), 0777);
    unprivileged.emplace();
    EXPECT_TRUE(catalogue.CloseCurrentBase());
    TIniFile ini(path, true);
    EXPECT_EQ(ini.ReadString("00001", "Col0", ""), "typed by the user");
}

// The log is written at the closing: when that fails (here the disk is full for anything larger
// than the base), the base stays open with every log entry, and the next closing writes them.
TEST_F(CatalogueTest, FailedLogWriteKeepsTheBaseOpenWithItsEntries) {
    const std::string path = Base("logged.ovb");
    const std::string logPath = dir.File("logged.log");
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    TBase& base = *catalogue.Bases[0];
    // The names alone make 200 times 100 = 20000 bytes, more than the limit of 16384 set below,
    // while the base fits under it.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(
            base.log->AddEntry(laEditRecord, wpDate, base, std::string(100, 'n'), "00001", "", 45000));
    {
        // A write beyond the size limit raises SIGXFSZ, which by default ends the process. With
        // the signal ignored the write fails with an error code instead, as it does on a full
        // disk.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered. The hard one stays, so the old value can be set again
        // without special rights.
        rlimit small = saved;
        small.rlim_cur = 16 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_FALSE(catalogue.CloseCurrentBase());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    // The base itself was written; both messages name the log.
    EXPECT_EQ(ui.Messages(),
              (std::vector<std::string>{"Write error to file " + logPath, "LogNotSaved " + logPath}));
    ASSERT_EQ(catalogue.Bases.size(), 1u);
    EXPECT_EQ(catalogue.Bases[0]->log->EntryCount(), 200);
    // The file is as empty as it was after the opening: the failed write left no part of the log
    // in it.
    EXPECT_EQ(ReadFileBytes(logPath), "");

    ui.ClearTranscript();
    EXPECT_TRUE(catalogue.CloseCurrentBase());
    EXPECT_TRUE(ui.Messages().empty());
    // Read from the disk through a new log object, so the count shows what was stored, with no
    // entry lost or doubled by the second attempt.
    EXPECT_EQ(TLog(logPath, true).EntryCount(), 200);
}

// Nothing of a base protected by a full password reaches a file in plain: its log's names are
// enciphered with the base's key, and its filter texts are not remembered in the settings.
TEST_F(CatalogueTest, FullyProtectedBaseKeepsItsLogAndFiltersSecret) {
    for (const auto protection :
         {TBaseRecipe::None, TBaseRecipe::ReadOnlyPassword, TBaseRecipe::FullPassword}) {
        SCOPED_TRACE(int(protection));
        TBaseRecipe recipe;
        recipe.protection = protection;
        recipe.password = "pw";
        const std::string path = Base("secret.ovb", recipe);
        ::unlink(dir.File("secret.log").c_str());
        // The log of the pass before is removed above, or the count of one entry further down
        // would not hold.
        if (protection != TBaseRecipe::None) ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
        TBase& base = *catalogue.Bases[0];
        // The entry names contact 1, so the log also takes in the name "Анна", a second text that
        // has to stay unreadable.
        ASSERT_TRUE(
            base.log->AddEntry(laDebtRecord, wpDate, base, "Исполнитель 1 - Album 1", "00001", "1", 45000));
        base.filter.values[1] = "Album*";
        // The read-only kind is treated like a plain base here; it is the full password that makes
        // the log and the filters secret.
        const bool secret = protection == TBaseRecipe::FullPassword;
        EXPECT_EQ(FilterToRemember(base), secret ? std::vector<std::string>{} : base.filter.values);
        ASSERT_TRUE(catalogue.CloseCurrentBase());

        const std::string log = ReadFileBytes(dir.File("secret.log"));
        // Compares two truths: the name is missing from the bytes exactly when the base is secret.
        EXPECT_EQ(log.find("Album 1") == std::string::npos, secret);
        EXPECT_EQ(log.find("Анна") == std::string::npos, secret);
        if (protection != TBaseRecipe::None) ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
        const TLog& reread = *catalogue.Bases[0]->log;
        ASSERT_EQ(reread.EntryCount(), 1);
        // Opened again with the password, the log gives back the names in plain for each of the
        // three kinds.
        EXPECT_EQ(reread.LogEntries[0].RecordName, "Исполнитель 1 - Album 1");
        EXPECT_EQ(reread.LogEntries[0].ContactName, "Анна");
        ASSERT_TRUE(catalogue.CloseCurrentBase());
        EXPECT_TRUE(ui.Messages().empty());
    }
}

// The log and the backup made beside a base, and the base rewritten, are readable by exactly whom
// the base is: its mode, and its owner and group (root may set them).
TEST_F(CatalogueTest, LogBackupAndRewrittenBaseTakeTheBaseMode) {
    const std::string path = Base("shared.ovb");
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    // Giving a file to another user takes root. Run by anyone else, the test still checks the
    // mode, and the owner stays the same throughout.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), TScopedUnprivileged::UserId(), 65534), 0);
    }
    // Taken before the opening, because the rewritten base may be a new file that has to be given
    // this owner and group.
    struct stat model;
    ASSERT_EQ(::stat(path.c_str(), &model), 0);
    setup.MakeBackUp = true;
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    TBase& base = *catalogue.Bases[0];
    // One entry, one change and the backup setting make sure that log, base and backup are all
    // written in this session.
    ASSERT_TRUE(base.log->AddEntry(laEditRecord, wpDate, base, "Name", "00001", "", 45000));
    base.ini->WriteString("00001", "Col0", "changed");
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    for (const char* name : {"shared.ovb", "shared.log", "shared.bak"}) {
        struct stat st;
        ASSERT_EQ(::stat(dir.File(name).c_str(), &st), 0) << name;
        // The mask leaves the permission bits and drops the file type, which st_mode holds as
        // well.
        EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
        EXPECT_EQ(st.st_uid, model.st_uid) << name;
        EXPECT_EQ(st.st_gid, model.st_gid) << name;
    }
}

TEST_F(CatalogueTest, ExitAfterAFailedWriteCanQuitAnyway) {
    TTempFolder sub;
    // Two bases, one in a folder that will refuse the closing write and one in a folder that
    // accepts it: the failure of the first must not keep the second from being saved.
    const std::string stuck = sub.File("stuck.ovb");
    WriteBase(stuck, {});
    ::chown(stuck.c_str(), TScopedUnprivileged::UserId(), gid_t(-1));
    const std::string fine = Base("fine.ovb");
    ::chown(fine.c_str(), TScopedUnprivileged::UserId(), gid_t(-1));
    std::optional<TScopedUnprivileged> unprivileged(std::in_place);
    catalogue.OpenBaseFile(stuck, false, false);
    catalogue.OpenBaseFile(fine, false, false);
    // Gives the second base something that is stored only at closing, so the file can show that it
    // was closed properly.
    catalogue.Bases[1]->filter.sortCol = 3;
    unprivileged.reset();
    ASSERT_EQ(::chmod(sub.Path().c_str(), 0555), 0);
    unprivileged.emplace();
    setup.ConfirmExiting = false;
    // Yes to the question whether to quit although a base could not be saved. The usual question
    // at exit is switched off above, so this is the one answer needed.
    ui.AnswerYesNo(true);
    EXPECT_TRUE(catalogue.ExitProgram([] {}));
    EXPECT_TRUE(ui.AllAnswersUsed());
    EXPECT_EQ(ui.Transcript().back().text, "QuitAnyway?");
    EXPECT_TRUE(catalogue.Bases.empty());
    EXPECT_TRUE(window.tabs.empty());
    TIniFile ini(fine, true);
    EXPECT_EQ(ini.ReadInteger("Format", "SortCol", -1), 3) << "the other base was closed and written";
    unprivileged.reset();
    ::chmod(sub.Path().c_str(), 0777);
}

TEST_F(CatalogueTest, ExitAsksFirstAndSavesSettingsBeforeClosing) {
    catalogue.OpenBaseFile(Base("one.ovb"), false, false);
    catalogue.OpenBaseFile(Base("two.ovb"), false, false);
    ui.AnswerYesNo(false);
    // Stays -1 unless the callback runs, which tells "not called" from "called with no bases
    // open".
    int basesWhenSaved = -1;
    EXPECT_FALSE(catalogue.ExitProgram([&] { basesWhenSaved = int(catalogue.Bases.size()); }));
    EXPECT_EQ(basesWhenSaved, -1) << "No: nothing is written";
    EXPECT_EQ(catalogue.Bases.size(), 2u);

    ui.AnswerYesNo(true);
    EXPECT_TRUE(catalogue.ExitProgram([&] { basesWhenSaved = int(catalogue.Bases.size()); }));
    // Both bases were still open when the settings were saved, so the settings can take in what is
    // open at that time.
    EXPECT_EQ(basesWhenSaved, 2);
    EXPECT_TRUE(catalogue.Bases.empty());
    EXPECT_TRUE(catalogue.NoInfoRefresh);
}

// ---- Autosave ----------------------------------------------------------------------------------------

TEST_F(CatalogueTest, AutosaveCountsMinutesOutsideEditors) {
    const std::string path = Base("auto.ovb");
    catalogue.OpenBaseFile(path, false, false);
    setup.AutoSaveMinutes = 3;
    // Puts a new value into the store, lets the given number of minutes pass and reads the file.
    // The result is the new value if an autosave took place and the older one if not.
    auto changeAndTick = [&](int ticks) {
        catalogue.Bases[0]->ini->WriteString("00001", "Col0", "v" + std::to_string(ticks));
        for (int i = 0; i < ticks; ++i) catalogue.AutoSaveTick();
        TIniFile ini(path, true);
        return ini.ReadString("00001", "Col0", "");
    };
    // Two of the three minutes have passed, so nothing is saved yet.
    EXPECT_EQ(changeAndTick(2), "Исполнитель 1");
    catalogue.EditorOpen = true;
    EXPECT_EQ(changeAndTick(5), "Исполнитель 1") << "minutes with an editor open are not counted";
    catalogue.EditorOpen = false;
    // The two minutes from before the editor still count, and this tick is the third. Had the five
    // in between been counted, the file would have been written earlier.
    EXPECT_EQ(changeAndTick(1), "v1");
    EXPECT_EQ(catalogue.AutoSaveTicks, 0);
    // With autosave off the count still goes back to 0 when the third minute is reached.
    setup.AutoSave = false;
    catalogue.AutoSaveTicks = 2;
    EXPECT_EQ(changeAndTick(1), "v1");
    EXPECT_EQ(catalogue.AutoSaveTicks, 0);
}

// ---- Save As -----------------------------------------------------------------------------------------

TEST_F(CatalogueTest, SaveAs) {
    const std::string original = Base("orig.ovb");
    const std::string other = Base("other.ovb");
    catalogue.OpenBaseFile(other, false, false);
    catalogue.OpenBaseFile(original, false, false);
    // A change that so far exists in memory alone; Save As has to carry it into both files.
    catalogue.Bases[1]->ini->WriteString("00001", "Col0", "before Save As");

    // The target is open in the other tab. Writing over it would leave that tab with a store that
    // no longer matches its file, so it is refused before anything is closed.
    EXPECT_FALSE(catalogue.SaveAs(other));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"AlreadyOpen"});

    const std::string copy = dir.File("copy.ovb");
    EXPECT_TRUE(catalogue.SaveAs(copy));
    ASSERT_EQ(catalogue.Bases.size(), 2u);
    EXPECT_EQ(catalogue.Bases[1]->ini->FileName, copy);
    // The old base was closed and the copy opened at the end of the tabs, which is the same place
    // here because it was the last one.
    EXPECT_EQ(window.current, 1);
    EXPECT_EQ(catalogue.Bases[1]->base[0][rfFirstColumn], "before Save As");
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(original)) << "the old file was written, then copied";

    // A target that cannot be created: the message, and the old base comes back.
    const std::string impossible = dir.File("missing-folder/copy.ovb");
    EXPECT_FALSE(catalogue.SaveAs(impossible));
    EXPECT_EQ(ui.Messages().back(), "NoCreate " + impossible);
    ASSERT_EQ(catalogue.Bases.size(), 2u);
    // The current base is now the first copy, so this is the file that has to come back, not the
    // original one.
    EXPECT_EQ(catalogue.Bases[1]->ini->FileName, copy);
}

// Save As onto a file that is there already: the file stays whole until the copy is complete, then
// is replaced in one step. A write that fails part way (the kernel lets no file grow past a few bytes)
// leaves it as it was.
TEST_F(CatalogueTest, SaveAsOntoAnExistingFileNeverWritesIntoIt) {
    // Once the old base is written and closed, the kernel lets no file grow past a few bytes, so the
    // copy fails part way.
    struct TLimitingWindow : TRecordingMainWindow {
        std::optional<rlimit> saved;
        // 0 means that no limit is to be set. SaveAs has to be called with a value here for the
        // hook below to act.
        size_t limit = 0;
        // RemoveTab serves as the hook, because it is called after the old base is written and
        // before the copy is made. A limit set any earlier would hit the wrong write.
        void RemoveTab(int index) override {
            TRecordingMainWindow::RemoveTab(index);
            // Does nothing when no limit is asked for or when one is in force, so a later call
            // cannot take the lowered limit for the original one.
            if (limit == 0 || saved) return;
            saved.emplace();
            ::getrlimit(RLIMIT_FSIZE, &*saved);
            rlimit small = *saved;
            small.rlim_cur = limit;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // Restores the limit and also clears the request. Without that, the second SaveAs of this
        // test would be limited again.
        void Lift() {
            if (saved) ::setrlimit(RLIMIT_FSIZE, &*saved);
            saved.reset();
            limit = 0;
        }
    } limiting;
    TCatalogue local(setup, ui, limiting, clock);
    TBaseRecipe recipe;
    // The copy has to be big enough to fail in the middle, at half the size of the file, instead
    // of at its first byte.
    recipe.lastId = 40; // a base of some kilobytes
    recipe.erased = {};
    const std::string original = Base("orig.ovb", recipe);
    const std::string kept = dir.File("kept.ovb"), twin = dir.File("twin.ovb");
    const std::string precious = "[Common]\r\nBaseName=Precious\r\n";
    WriteFileBytes(kept, precious);
    // Both names lead to the same contents. Writing into the file would change what twin shows,
    // while putting a new file under the name kept leaves twin as it was.
    ASSERT_EQ(::link(kept.c_str(), twin.c_str()), 0); // a second name of the same file
    ASSERT_EQ(local.OpenBaseFile(original, false, false), 0);
    ui.ClearTranscript();
    {
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        limiting.limit = ReadFileBytes(original).size() / 2;
        const bool savedAs = local.SaveAs(kept);
        // Lifted before anything is checked, as a failing check may have to write, too. The signal
        // handler comes back after the limit.
        limiting.Lift();
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(savedAs);
    }
    EXPECT_TRUE(ReadFileBytes(kept) == precious) << "a failed copy leaves the file that was there";
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().front(), "NoCreate " + kept);
    ASSERT_EQ(local.Bases.size(), 1u);
    EXPECT_EQ(local.Bases[0]->ini->FileName, original) << "the old base comes back";
    // Names that start with '~' would be leftovers of the copy. The lock file of the reopened base
    // starts with a dot and does not count.
    for (const QString& name : QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files))
        EXPECT_FALSE(name.startsWith(QLatin1Char('~')))
            << name.toStdString() << ": no temporary file is left";

    // Succeeding, the copy replaces the name: the file's other name still holds what it held.
    EXPECT_TRUE(local.SaveAs(kept));
    EXPECT_TRUE(ReadFileBytes(kept) == ReadFileBytes(original));
    EXPECT_TRUE(ReadFileBytes(twin) == precious) << "the copy went under the name, not into the file";
    EXPECT_EQ(local.Bases[0]->ini->FileName, kept);
}

// ---- Recent files and helpers ------------------------------------------------------------------------

TEST_F(CatalogueTest, RecentFilesNewestFirstUpToNine) {
    for (int i = 1; i <= 11; ++i) catalogue.AddRecentFile("/f" + std::to_string(i));
    // f5 is in the list already, so it moves to the front instead of appearing twice. f1 and f2
    // fell out when f10 and f11 came in.
    catalogue.AddRecentFile("/f5");
    EXPECT_EQ(catalogue.RecentFiles,
              (std::vector<std::string>{"/f5", "/f11", "/f10", "/f9", "/f8", "/f7", "/f6", "/f4", "/f3"}));
    // The name has 76 characters. Its caption has 64, three dots and the last 61, and the end is
    // what tells files apart.
    const std::string longName = "/" + std::string(70, 'a') + "Ж.ovb";
    const std::string caption = TCatalogue::RecentCaption(longName);
    EXPECT_EQ(caption.substr(0, 3), "...");
    // Counted in characters, not bytes: "Ж" takes two bytes in UTF-8, which is also why the six
    // bytes checked below are five characters.
    EXPECT_EQ(CodePointCount(caption), 64u);
    EXPECT_EQ(caption.substr(caption.size() - 6), "Ж.ovb");
    EXPECT_EQ(TCatalogue::RecentCaption("/short.ovb"), "/short.ovb");
}

TEST(BaseHelpers, NamesDigitsAndDictionaryValues) {
    // Both parts are trimmed first, and the dash appears just when both have something left.
    EXPECT_EQ(MergeNames("  Pink Floyd ", ""), "Pink Floyd");
    EXPECT_EQ(MergeNames("Pink Floyd", "The Wall"), "Pink Floyd - The Wall");
    EXPECT_EQ(MergeNames("", "The Wall"), "The Wall");
    EXPECT_EQ(MergeNames(" ", " "), "");
    // Signs between the digits are dropped and the rest is read as one number, so a date or a time
    // can be compared as such. The second argument is the result for a text without digits.
    EXPECT_EQ(DigitsToInt("22-12-2026", -1), 22122026);
    EXPECT_EQ(DigitsToInt("12:05", -1), 1205);
    EXPECT_EQ(DigitsToInt("none", -1), -1);
    EXPECT_EQ(DigitsToInt("", 7), 7);
    EXPECT_EQ(RecordKey(7), "00007");

    TBase base;
    base.dictionaries = {{"Genres", "Rock", "Pop", "Jazz"}};
    base.contacts.resize(3);
    base.contacts[2].name = "Boris";
    base.contacts[2].mail = "boris@example.org";
    struct Case {
        int k;
        const char* value;
        bool mail;
        const char* text;
    };
    // k picks the source: 0 the contacts, otherwise the dictionary of that number, with 4 being
    // one that does not exist. In " 2 ; x;9;" the blanks are ignored, x is no number and 9 is
    // beyond the three values, so "Pop" is left. Number 0 gives nothing, since item 0 is the
    // dictionary's name.
    const Case cases[] = {
        {1, "3;1", false, "Jazz, Rock"},
        {1, "3", false, "Jazz"},
        {1, "0", false, ""},
        {1, "", false, ""},
        {1, " 2 ; x;9;", false, "Pop"},
        {0, "2", false, "Boris"},
        {0, "2", true, "boris@example.org"},
        {0, "5", false, ""},
        {4, "1", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DictValueText(base, c.k, c.value, c.mail), c.text) << c.value;
}

// A large base is loaded in chunks on two threads: the same rows, overdue list and store cursors
// as loading it in one pass, also when a section name occurs twice and the records must be read
// again in order.
TEST_F(CatalogueTest, ChunksLoadLikeOnePass) {
    const std::string plain = dir.File("large.ovb");
    orvisto::bench::GenerateBase(plain, 3000, "", 7);
    std::vector<std::string> records;
    {
        TIniFile ini(plain, true);
        // Record sections are picked by a name of five characters that is a number; the length
        // alone would let in "Dict1".
        for (size_t s = 0; s < ini.SectionCount(); ++s)
            if (ini.SectionName(s).size() == 5 && ParseInteger(ini.SectionName(s)))
                records.push_back(ini.SectionName(s));
    }
    ASSERT_GT(records.size(), 2000u);
    // The variants below are built by editing these bytes, since the store would not write the
    // same section name twice.
    const std::string bytes = ReadFileBytes(plain);
    const size_t firstRecord = bytes.find("[" + records.front() + "]");
    ASSERT_NE(firstRecord, std::string::npos);
    auto copyOf = [](const std::string& record) { return "[" + record + "]\r\nEnt=1\r\nCol0=copy\r\n\r\n"; };
    // The middle record starts a chunk. A copy of it in front of the records: reading on in order
    // finds the real one, a search from the first section of that name finds the copy.
    const std::string twice = dir.File("twice.ovb");
    // The copy makes the start of the second chunk ambiguous. Loading has to notice that and read
    // the records again in one pass, which is why this case expects one pool.
    WriteFileBytes(twice, bytes.substr(0, firstRecord) + copyOf(records[records.size() / 2]) +
                              bytes.substr(firstRecord));
    // A copy of a record within a chunk, and one behind every record: both ways find the real ones.
    const std::string within = dir.File("within.ovb");
    // Neither of these copies has the name of a record that starts a chunk, so the two chunks
    // stand and both pools are kept.
    WriteFileBytes(within, bytes.substr(0, firstRecord) + copyOf(records[records.size() / 2 + 1]) +
                               bytes.substr(firstRecord) + copyOf(records[records.size() / 4]));
    // Records that are not loaded (erased, or with a damaged entry date) leave gaps in the chunks.
    std::string gaps = bytes;
    // Every seventh record gets an entry day that is not loaded, by turns "x" and "-1": record
    // index 0 gets "x", 7 gets "-1", 14 "x" again.
    for (size_t r = 0; r < records.size(); r += 7) {
        const std::string head = "[" + records[r] + "]\r\nEnt=";
        // Searched anew for each record, because the replacements change the length of the text
        // and would make stored positions wrong.
        const size_t at = gaps.find(head);
        ASSERT_NE(at, std::string::npos);
        const size_t value = at + head.size();
        // Replaces the value up to the end of its line, and leaves the other keys of the record
        // alone.
        gaps.replace(value, gaps.find("\r\n", value) - value, r % 2 ? "-1" : "x");
    }
    const std::string skipped = dir.File("skipped.ovb");
    WriteFileBytes(skipped, gaps);
    struct Case {
        std::string path;
        size_t pools; // one when the records were read again
    };
    const Case cases[] = {{plain, 2}, {twice, 1}, {within, 2}, {skipped, 2}};

    setup.DebtWarnings = true;
    for (const auto& [path, pools] : cases) {
        // Index 0 holds the results of loading in one pass, index 1 those of loading in chunks.
        std::vector<std::vector<std::string>> rows[2];
        std::vector<TOverdueEntry> overdue[2];
        size_t cursors[2][2];
        for (int parallel = 0; parallel < 2; ++parallel) {
            TScriptedUserInterface silent;
            TRecordingMainWindow shown;
            TCatalogue cat{setup, silent, shown, clock};
            // The number of records from which on chunks are used: 1 is reached by any of these
            // files, the largest size_t by none.
            cat.Speed.parallelLoadRecords = parallel ? 1 : size_t(-1);
            ASSERT_EQ(cat.OpenBaseFile(path, false, false), 0) << path;
            const TBase& base = *cat.Bases[0];
            for (const TRow& row : base.base) {
                std::vector<std::string> cells;
                for (size_t slot = 0; slot < row.size(); ++slot) cells.push_back(row.Text(slot));
                rows[parallel].push_back(cells);
            }
            overdue[parallel] = cat.OverdueList;
            // The store remembers where it last read. Later lookups start from there, so both ways
            // of loading have to leave it at the same section and key.
            cursors[parallel][0] = base.ini->Cursor().section;
            cursors[parallel][1] = base.ini->Cursor().key;
            // Rows read again keep no memory of the discarded ones.
            if (parallel) {
                EXPECT_EQ(base.rowPools.size(), pools) << path;
            }
        }
        // Guards the comparisons that follow: two empty results would be equal as well.
        ASSERT_GT(rows[0].size(), 2000u) << path;
        EXPECT_EQ(rows[1], rows[0]) << path;
        EXPECT_FALSE(overdue[0].empty()) << path;
        EXPECT_EQ(overdue[1], overdue[0]) << path;
        EXPECT_EQ(cursors[1][0], cursors[0][0]) << path;
        EXPECT_EQ(cursors[1][1], cursors[0][1]) << path;
    }
}

// ---- The lock file -----------------------------------------------------------------------------------

namespace {

// The id of a process that has ended and been reaped: no process of this host has it now.
int64_t DeadPid() {
    // The child ends at once with _exit, which neither runs exit handlers nor flushes the output
    // buffers it got from the parent. Until waitpid has collected it, an ended process still holds
    // its id.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::string ThisHost() {
    // Just the host name is used, so the time the clock gives does not matter.
    return ThisRun(SystemClock()).host;
}

// Plants a lock as another program would have left it, without opening the base.
void WriteLock(const std::string& base, const TLockOwner& owner) {
    WriteFileBytes(LockFileName(base), LockText(owner));
}

} // namespace

TEST(BaseLockFile, TextRoundTripsAndForeignTextsAreRefused) {
    // The lock lies in the folder of its base and has the whole file name in its own, extension
    // included, so bases next to each other do not share one.
    EXPECT_EQ(LockFileName("/data/music/My discs.ovb"), "/data/music/.~lock.My discs.ovb#");
    // The line break in the host name is the difficult part: the text has one field on a line, so
    // a break in a value could pass for the start of another field.
    TLockOwner owner{"host\nname", 4242, "анна", QDateTime(QDate(2027, 1, 3), QTime(10, 20, 30), Qt::UTC)};
    const std::optional<TLockOwner> back = ParseLock(LockText(owner));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->host, "host name") << "a line break cannot split the lock's lines";
    EXPECT_EQ(back->pid, 4242);
    EXPECT_EQ(back->user, "анна");
    EXPECT_EQ(back->time, owner.time);
    // The texts include a process number of zero, one with a letter behind it, a time that is no
    // date, and a lock without a host.
    for (const char* text : {"", "garbage", "Host=a\nPid=0\nTime=2027-01-03T10:20:30Z\n",
                             "Host=a\nPid=12x\nTime=2027-01-03T10:20:30Z\n",
                             "Host=a\nPid=12\nTime=yesterday\n", "Pid=12\nTime=2027-01-03T10:20:30Z\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseLock(text));
    }
}

TEST(BaseLockFile, WhenALockIsStale) {
    const QDateTime now(QDate(2027, 1, 4), QTime(12, 0), Qt::UTC);
    // Stands in for asking the system: process 100 runs and no other does.
    const auto alive = [](int64_t pid) { return pid == 100; };
    struct Case {
        const char* name;
        std::string host;
        int64_t pid;
        QDateTime time;
        bool stale;
    };
    // On this host the process decides and the age is ignored. On another host the process cannot
    // be looked up, so the age decides, with a day as the limit: the lock just over a day old is
    // stale although its number, 100, would count as running here. A time in the future is not
    // taken for an old one.
    const Case cases[] = {
        {"this host, process running, however old", "here", 100, now.addDays(-30), false},
        {"this host, process gone, however new", "here", 200, now, true},
        {"other host, an hour old", "there", 200, now.addSecs(-3600), false},
        {"other host, just under a day", "there", 200, now.addSecs(-24 * 3600 + 60), false},
        {"other host, just over a day", "there", 100, now.addSecs(-24 * 3600 - 60), true},
        {"other host, clock ahead of ours", "there", 200, now.addDays(2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LockIsStale({c.host, c.pid, "u", c.time}, "here", now, alive), c.stale);
    }
    EXPECT_TRUE(ProcessAlive(::getpid()));
    EXPECT_FALSE(ProcessAlive(DeadPid()));
}

TEST_F(CatalogueTest, SecondOpenOfALockedBaseIsReadOnlyAndNamesTheFirst) {
    // Both catalogues live in this one process, so the lock's owner is running and the lock cannot
    // be taken for a stale one.
    const std::string path = Base("shared.ovb");
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    const std::string lock = LockFileName(path);
    ASSERT_TRUE(FileExists(lock));
    const std::optional<TLockOwner> owner = ParseLock(ReadFileBytes(lock));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->pid, ::getpid());
    EXPECT_EQ(owner->host, ThisHost());
    EXPECT_TRUE(ui.Messages().empty());

    {
        TScriptedUserInterface secondUi;
        TRecordingMainWindow secondWindow;
        TCatalogue second(setup, secondUi, secondWindow, clock);
        ASSERT_EQ(second.OpenBaseFile(path, false, false), 0);
        // The message has the file name without its folder, and the owner as user and host.
        EXPECT_EQ(secondUi.Messages(),
                  std::vector<std::string>{"LockedBy shared.ovb " + owner->user + "@" + owner->host});
        EXPECT_EQ(secondUi.MessageKinds(), std::vector<TMessageKind>{TMessageKind::Warning});
        EXPECT_TRUE(second.Bases[0]->ini->ReadOnly);
        EXPECT_TRUE(second.Bases[0]->log->LogReadOnly);
        // The second one's change never reaches the file, and its close leaves the first one's lock.
        second.Bases[0]->ini->WriteString("00001", "Col0", "from the second");
        // Sort state is written when a writable base closes, so the closing has two changes that
        // it must not store.
        second.Bases[0]->filter.sortCol = 3;
        secondWindow.SetCurrentTab(0);
        EXPECT_TRUE(second.CloseCurrentBase());
        // Comparing the whole text shows that the lock was neither removed nor written again with
        // another time.
        EXPECT_EQ(ReadFileBytes(lock), LockText(*owner));
    }
    EXPECT_EQ(TIniFile(path, true).ReadString("00001", "Col0", ""), "Исполнитель 1");

    window.SetCurrentTab(0);
    EXPECT_TRUE(catalogue.CloseCurrentBase());
    EXPECT_FALSE(FileExists(lock)) << "a normal close removes the lock";

    // Once closed, the next opening is a writing one again.
    TScriptedUserInterface thirdUi;
    // The third catalogue shows that it was the lock, not something in the file, that made the
    // second opening read-only.
    TRecordingMainWindow thirdWindow;
    TCatalogue third(setup, thirdUi, thirdWindow, clock);
    ASSERT_EQ(third.OpenBaseFile(path, false, false), 0);
    EXPECT_FALSE(third.Bases[0]->ini->ReadOnly);
    EXPECT_TRUE(thirdUi.Messages().empty());
}

TEST_F(CatalogueTest, StaleLocksAreOfferedForTakingOver) {
    // Taken from the clock the catalogue uses as well, so the ages in the table are exact and the
    // day's limit does not depend on the speed of the test.
    const QDateTime now = clock.Now().toUTC();
    struct Case {
        const char* name;
        std::optional<TLockOwner> lock; // nullopt: a lock file that is no lock
        std::optional<bool> answer;     // the takeover question's answer; nullopt: not asked
        bool readOnly;
    };
    // A stale or unreadable lock leads to a question, and the answer decides between writing and
    // reading. A live one leads to the message and read-only without asking.
    const Case cases[] = {
        {"dead process here, taken", TLockOwner{ThisHost(), DeadPid(), "anna", now}, true, false},
        {"dead process here, declined", TLockOwner{ThisHost(), DeadPid(), "anna", now}, false, true},
        {"other host, a week old, taken", TLockOwner{"far-away", 1, "anna", now.addDays(-7)}, true, false},
        {"other host, an hour old: live", TLockOwner{"far-away", 1, "anna", now.addSecs(-3600)}, std::nullopt,
         true},
        {"unreadable lock, taken", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Base("stale.ovb");
        const std::string lock = LockFileName(path);
        if (c.lock)
            WriteLock(path, *c.lock);
        else
            WriteFileBytes(lock, "not a lock");
        // Kept to show later that a base opened read-only did not touch a lock that is not its
        // own.
        const std::string before = ReadFileBytes(lock);
        {
            TScriptedUserInterface caseUi;
            TRecordingMainWindow caseWindow;
            TCatalogue cat(setup, caseUi, caseWindow, clock);
            if (c.answer) caseUi.AnswerYesNo(*c.answer);
            ASSERT_EQ(cat.OpenBaseFile(path, false, false), 0);
            EXPECT_TRUE(caseUi.AllAnswersUsed());
            EXPECT_EQ(cat.Bases[0]->ini->ReadOnly, c.readOnly);
            if (c.answer) {
                std::vector<std::string> questions;
                for (const TInteraction& step : caseUi.Transcript())
                    if (step.kind == TInteraction::Kind::Question) questions.push_back(step.text);
                // An unreadable lock names nobody, so a question mark takes the owner's place.
                EXPECT_EQ(questions, std::vector<std::string>{
                                         "Stale stale.ovb " +
                                         (c.lock ? c.lock->user + "@" + c.lock->host : std::string("?"))});
                EXPECT_TRUE(caseUi.Messages().empty());
            } else {
                EXPECT_EQ(caseUi.Messages(), std::vector<std::string>{"LockedBy stale.ovb anna@far-away"});
            }
            if (!c.readOnly) {
                // After the takeover the file has to name this process, or another program would
                // go on seeing the old owner.
                const std::optional<TLockOwner> mine = ParseLock(ReadFileBytes(lock));
                ASSERT_TRUE(mine);
                EXPECT_EQ(mine->pid, ::getpid());
            } else {
                EXPECT_EQ(ReadFileBytes(lock), before) << "a read-only open leaves the other lock alone";
            }
        }
        // Checked after the block, because the catalogue is not closed by hand: its destruction is
        // what removes a lock it owns. A lock that was left to its owner is still there and is
        // removed below for the next case.
        EXPECT_EQ(FileExists(lock), c.readOnly) << "a lock taken over is removed with the base";
        ::unlink(lock.c_str());
    }
}

TEST_F(CatalogueTest, NoLockIsLeftByClosingOrExitOrByReadOnlyOpens) {
    // Closing, the program's exit and a catalogue going away each remove their locks.
    const std::string one = Base("one.ovb"), two = Base("two.ovb"), three = Base("three.ovb");
    catalogue.OpenBaseFile(one, false, false);
    catalogue.OpenBaseFile(two, false, false);
    ASSERT_TRUE(FileExists(LockFileName(one)) && FileExists(LockFileName(two)));
    // With the question switched off the exit runs through without an answer queued.
    setup.ConfirmExiting = false;
    EXPECT_TRUE(catalogue.ExitProgram([] {}));
    EXPECT_FALSE(FileExists(LockFileName(one)));
    EXPECT_FALSE(FileExists(LockFileName(two)));
    {
        TScriptedUserInterface caseUi;
        TRecordingMainWindow caseWindow;
        TCatalogue cat(setup, caseUi, caseWindow, clock);
        // Nothing closes this base; the lock has to go when cat itself is destroyed at the end of
        // the block.
        cat.OpenBaseFile(three, false, false);
        EXPECT_TRUE(FileExists(LockFileName(three)));
    }
    EXPECT_FALSE(FileExists(LockFileName(three)));

    // Reloading an open base and Save As move the lock with the base.
    catalogue.OpenBaseFile(one, false, false);
    // The reload closes the old copy, which removes the lock, and then opens the file, which has
    // to write it again.
    catalogue.OpenBaseFile(one, true, false);
    EXPECT_TRUE(FileExists(LockFileName(one)));
    const std::string copy = dir.File("copy.ovb");
    EXPECT_TRUE(catalogue.SaveAs(copy));
    EXPECT_FALSE(FileExists(LockFileName(one)));
    EXPECT_TRUE(FileExists(LockFileName(copy)));

    // Read-only opens write none: the read-only password's button and a damaged base.
    TBaseRecipe recipe;
    recipe.protection = TBaseRecipe::ReadOnlyPassword;
    recipe.password = "секрет";
    const std::string guarded = Base("guarded.ovb", recipe);
    ui.AnswerPassword(TPasswordOutcome::ReadOnly);
    // Another base is open already, so the index is not 0; any index means that the opening
    // worked.
    ASSERT_GE(catalogue.OpenBaseFile(guarded, false, false), 0);
    EXPECT_FALSE(FileExists(LockFileName(guarded)));

    const std::string cut = Base("cut.ovb");
    std::string bytes = ReadFileBytes(cut);
    // Seven bytes less end the file inside its last line, so it opens as damaged and read-only.
    WriteFileBytes(cut, bytes.substr(0, bytes.size() - 7));
    ASSERT_GE(catalogue.OpenBaseFile(cut, false, false), 0);
    EXPECT_TRUE(catalogue.Bases.back()->ini->ReadOnly);
    EXPECT_FALSE(FileExists(LockFileName(cut)));
}

TEST_F(CatalogueTest, LockThatCannotBeWrittenDoesNotStopOpening) {
    TTempFolder sub;
    // The base is in a folder that is closed to new files below. Its own mode stays as it was, so
    // it could be written, but no lock can be made next to it.
    const std::string path = sub.File("shelf.ovb");
    WriteBase(path, {});
    ::chown(sub.Path().c_str(), TScopedUnprivileged::UserId(), gid_t(-1));
    ::chown(path.c_str(), TScopedUnprivileged::UserId(), gid_t(-1));
    ASSERT_EQ(::chmod(sub.Path().c_str(), 0555), 0);
    {
        // Held until the block ends, so the rights are back when the mode of the folder is
        // restored and the folder can be cleaned up.
        TScopedUnprivileged unprivileged;
        TScriptedUserInterface caseUi;
        TRecordingMainWindow caseWindow;
        TCatalogue cat(setup, caseUi, caseWindow, clock);
        ASSERT_EQ(cat.OpenBaseFile(path, false, false), 0);
        // A lock that cannot be made is passed over without a message: the lack of one does not
        // count as a lock held by somebody else.
        EXPECT_FALSE(cat.Bases[0]->ini->ReadOnly) << "opened as it was before locks";
        EXPECT_TRUE(caseUi.Messages().empty());
        EXPECT_FALSE(FileExists(LockFileName(path)));
        cat.Bases[0]->ini->ReadOnly = true; // the folder cannot take the closing write either
        if (cat.Bases[0]->log) cat.Bases[0]->log->LogReadOnly = true;
    }
    ::chmod(sub.Path().c_str(), 0777);
}
