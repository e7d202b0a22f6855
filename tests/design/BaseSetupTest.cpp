/*
 * Drives the TBaseSetup state through the commands that create or change a base, then checks the
 * outcome in the base's settings, in its loaded records and on disk. Most tests put a lambda into
 * windows.onBaseSetup; the command runs it in place of the user's work in the dialog, and
 * returning true accepts the result. Questions and choosers are answered from ui, so answers have
 * to be queued before the code that asks. Some tests skip the commands and call TBaseSetup
 * directly after PrepareNew or PrepareChange. Setup rows, ColNames and ColCodes count from 1,
 * while the Col keys in the file and DeletedCols count from 0.
 */
#include "design/BaseSetup.h"

#include "design/BasePassword.h"
#include "platform/DesignWindows.h"
#include "storage/BaseDesign.h"
#include "storage/BaseFormat.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

using namespace orvisto;
using orvisto::test::ReadFileBytes;
using orvisto::test::SmallBaseText;
using orvisto::test::TSmallBaseTest;

namespace {

struct BaseSetupTest : TSmallBaseTest {
    TScriptedDesignWindows windows;
    // Catalogue index of the base under test, -1 until one is opened. Change hands it to the
    // command, so a test has to assign it from Open first.
    int b = -1;
    // Runs the setup command with the action as the user's work in the window; the new index.
    int Change(std::function<void(TBaseSetup&)> action) {
        // The action is copied into the handler because the handler stays in windows after this
        // call returns.
        windows.onBaseSetup = [action](TBaseSetup& s) {
            action(s);
            return true;
        };
        return ConfigureBaseCommand(catalogue, b, windows, ui);
    }
    std::string RecordValue(const std::string& key, int column, int base = 0) {
        return Value(key, "Col" + std::to_string(column), base);
    }
};

// Replaces the first occurrence only, which matters because keys such as Col4 occur in the format
// section and again in records. A text that is not found fails the test but is returned unchanged,
// so a changed fixture shows up here rather than as a puzzling failure later.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(BaseSetupTest, ANewBaseHasTheThreeDefaultColumnsAndOpensInANewTab) {
    const std::string path = folder.File("new.ovb");
    ui.AnswerFile(path);
    windows.onBaseSetup = [&](TBaseSetup& s) {
        EXPECT_TRUE(s.NewBase);
        EXPECT_EQ(s.Columns(), 3);
        EXPECT_FALSE(s.DeleteColEnabled());
        s.SelectRow(3);
        EXPECT_FALSE(s.DeleteColEnabled()); // the first three columns stay
        EXPECT_FALSE(s.TypeItemEnabled(5)); // existing columns keep their type
        // Takes the path queued above, and its result becomes the handler's own, so a cancelled
        // file chooser would also end the setup without OK.
        return s.ChooseNewBaseFile(ui);
    };
    const int nb = NewBaseCommand(catalogue, windows, ui, clock);
    ASSERT_EQ(nb, 0);
    EXPECT_EQ(Value("Format", "Cols"), "3");
    EXPECT_EQ(Value("Format", "Col0"), "0");
    EXPECT_EQ(Value("Format", "Col1"), "1");
    EXPECT_EQ(Value("Format", "Col2"), "2");
    EXPECT_EQ(Value("Format", "Dicts"), "0");
    EXPECT_EQ(Value("Common", "LastID"), "00000");
    EXPECT_EQ(Value("Common", "MinorVersion"), "201");
    // The creation date comes from the clock passed to the command and is stored as a day number,
    // here that of 10 March 2024.
    EXPECT_EQ(Value("Common", "CreateDate"), std::to_string(DayNumber(QDate(2024, 3, 10))));
    // Order keys count from 1, so Order3 belongs to the column whose type is under Col2.
    EXPECT_EQ(Value("Columns", "Order3"), "3");
    EXPECT_EQ(Base().name, "New base");
    EXPECT_EQ(window.tabs.back(), "New base");
}

TEST_F(BaseSetupTest, ANewBaseWithSixTypedColumnsAndTwoDictionaries) {
    const std::string path = folder.File("six.ovb");
    // The two names are used up in order by the two AddDictionary calls: Genres becomes dictionary
    // 1 and Moods dictionary 2.
    ui.AnswerText(std::string("Genres"));
    ui.AnswerText(std::string("Moods"));
    windows.onBaseSetup = [&](TBaseSetup& s) {
        s.BaseNameText = "Six";
        EXPECT_TRUE(s.AddDictionary(ui));
        EXPECT_TRUE(s.AddDictionary(ui));
        // The additions become rows 4, 5 and 6 with types 4, 6 and 8. ChooseType works on the
        // selected row, so each new last row is selected before its type is set.
        for (int t : {4, 6, 8}) {
            s.AddColumn();
            s.SelectRow(s.Columns());
            s.ChooseType(t);
        }
        s.ChooseDictionary(1); // the date row is no dictionary column: nothing changes
        s.SelectRow(4);
        s.ChooseDictionary(1); // several choices from the second dictionary
        // Entries are trimmed and blank ones dropped, so these four lines are stored as two
        // carriers, numbered from 1.
        s.CarriersMemo = {"  Blu-ray ", "", "   ", "MiniDisc"};
        s.PictureDirText = folder.File("covers");
        s.SetAutoNum(true);
        s.BaseFileName = path;
        return true;
    };
    ASSERT_EQ(NewBaseCommand(catalogue, windows, ui, clock), 0);
    EXPECT_EQ(Value("Format", "Cols"), "6");
    // A dictionary column's code is its type followed by the dictionary's number from 1: type 4
    // with dictionary index 1 gives 42.
    EXPECT_EQ(Value("Format", "Col3"), "42");
    EXPECT_EQ(Value("Format", "Col4"), "6");
    EXPECT_EQ(Value("Format", "Col5"), "8");
    EXPECT_EQ(Value("Dict2", "Name"), "Moods");
    EXPECT_EQ(Value("Carriers", "Count"), "2");
    EXPECT_EQ(Value("Carriers", "1"), "Blu-ray");
    EXPECT_EQ(Value("Common", "AutoNum"), "1");
    // Numbering was switched on without naming a column; it settles on row 5, the only digits
    // column (type 6).
    EXPECT_EQ(Value("Common", "AutoNumField"), "5");
    // The folder lies beneath the base's own folder, so only the relative part is stored, with a
    // closing slash.
    EXPECT_EQ(Value("Common", "PictureDir"), "covers/");
    // A column the user never named gets the default name from the language texts.
    EXPECT_EQ(Base().columns[3].name, LangText("ColTupeNewColumn"));
}

TEST_F(BaseSetupTest, DeletingAnExistingColumnIsCarriedIntoEveryRecord) {
    b = Open();
    // Deleting a column that already exists in the base asks first, so the Yes has to be waiting
    // before the handler runs.
    ui.AnswerYesNo(true);
    const int nb = Change([&](TBaseSetup& s) {
        s.SelectRow(5); // Labels, index 4
        EXPECT_TRUE(s.DeleteColumn(ui));
        // DeletedCols records the zero-based index, so row 5 appears as 4. OldCols is 10 once one
        // of the eleven existing columns has gone.
        EXPECT_EQ(s.DeletedCols, std::vector<int>{4});
        EXPECT_EQ(s.OldCols, 10);
    });
    ASSERT_EQ(nb, 0);
    EXPECT_EQ(Value("Format", "Cols"), "10");
    // The type codes close up as well: 5 was the code of the column at index 5 and now stands at
    // index 4.
    EXPECT_EQ(Value("Format", "Col4"), "5");
    EXPECT_EQ(RecordValue("00001", 4), "");     // the note moved down
    EXPECT_EQ(RecordValue("00001", 5), "1995"); // the year
    EXPECT_EQ(RecordValue("00001", 8), "1");    // original
    EXPECT_EQ(RecordValue("00001", 9), "1");    // number
    // With ten columns left the last key is Col9; the old Col10 has to be removed, or every record
    // would keep a stale value.
    EXPECT_EQ(RecordValue("00001", 10), "<none>");
    EXPECT_EQ(RecordValue("00003", 5), "2018");
    EXPECT_EQ(Value("Columns", "Name5"), "Note");
    EXPECT_EQ(Value("Columns", "Order10"), "10");
    EXPECT_EQ(Value("Common", "AutoNumField"), "10"); // the number column moved up with the rest
    EXPECT_EQ(Base().cols, 10);
    // The record in memory has to agree with the settings: the year, once at index 6, is now read
    // at offset 5 from rfFirstColumn.
    EXPECT_EQ(Base().base[size_t(RowOfKey("00001"))].Text(rfFirstColumn + 5), "1995");
    // The file holds it too.
    EXPECT_NE(ReadFileBytes(Base().ini->FileName).find("Col5=1995"), std::string::npos);
}

TEST_F(BaseSetupTest, SeveralDeletedColumnsMoveEveryLaterKeyDownInEveryRecord) {
    // Record 00003 with a value in every column, a description and a picture; each case deletes
    // the rows in turn (each row as the grid stands then) and names the columns that go.
    const std::vector<std::string> values = {"Luna", "Afterglow", "0",          "4", "2", "quiet",
                                             "2018", "01:02",     "03-04-2020", "1", "4"};
    std::string record = "[00003]\r\nEnt=45102\r\nHoz=1\r\nGiv=0\r\nGdt=0\r\nImgs=1\r\n";
    for (size_t i = 0; i < values.size(); ++i) record += "Col" + std::to_string(i) + "=" + values[i] + "\r\n";
    // The text line and the picture path contain Col6 and Col5 on purpose. Renumbering may rename
    // keys only, so these values have to come through untouched.
    record += "Line1=Col6 is the year\r\nLines=1\r\nImg1=covers/Col5.jpg\r\n\r\n";
    struct TCase {
        std::vector<int> rows;
        std::vector<int> gone; // original column indexes
    };
    // Rows shift after each deletion. In {5, 5} the first step removes index 4, the old index 5
    // then stands in row 5, and the second step removes it. In {9, 5} the later row goes first and
    // leaves row 5 where it was, so indexes 8 and 4 go.
    const TCase cases[] = {
        {{5}, {4}},       {{5, 5}, {4, 5}}, // Col6 goes to Col5 in the first step and to Col4 in the second
        {{6, 5}, {5, 4}},                   // Col5 goes first, then Col4 while Col6 (now Col5) takes its name
        {{9, 5}, {8, 4}}, {{11, 4}, {10, 3}}, // the last column and a dictionary column
    };
    for (const TCase& c : cases) {
        // Emptying the catalogue and the tabs gives each case a freshly opened base with all
        // eleven columns.
        catalogue.Bases.clear();
        window.tabs.clear();
        b = Open(SmallBaseText({}, record));
        // One Yes for each deletion, because each existing column brings its own question.
        for (size_t k = 0; k < c.rows.size(); ++k) ui.AnswerYesNo(true);
        const int nb = Change([&](TBaseSetup& s) {
            for (const int row : c.rows) {
                s.SelectRow(row);
                EXPECT_TRUE(s.DeleteColumn(ui));
            }
        });
        ASSERT_EQ(nb, 0) << c.rows.size();
        // The expected row is the original values without the deleted indexes, in the same order.
        // With 4 and 5 gone, "2018" moves from index 6 to index 4.
        std::vector<std::string> kept;
        for (size_t i = 0; i < values.size(); ++i)
            if (std::find(c.gone.begin(), c.gone.end(), int(i)) == c.gone.end()) kept.push_back(values[i]);
        // With a single deletion 1 % 1 is 0, so the same index is printed twice instead of reading
        // past the end of the vector.
        const std::string where =
            "deleted " + std::to_string(c.gone[0]) + ", " + std::to_string(c.gone[1 % c.gone.size()]);
        EXPECT_EQ(Base().cols, int(kept.size())) << where;
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(RecordValue("00003", int(i)), kept[i]) << where << ", Col" << i;
            EXPECT_EQ(Base().base[0].Text(rfFirstColumn + int(i)), kept[i]) << where << ", column " << i;
        }
        // Keys past the new last column have to be gone, not empty: after two deletions these are
        // Col9 and Col10.
        for (size_t i = kept.size(); i < values.size(); ++i)
            EXPECT_EQ(RecordValue("00003", int(i)), "<none>") << where << ", Col" << i;
        EXPECT_EQ(Value("00003", "Line1"), "Col6 is the year") << where;
        EXPECT_EQ(Value("00003", "Img1"), "covers/Col5.jpg") << where;
        EXPECT_EQ(Value("00003", "Lines"), "1") << where;
        EXPECT_EQ(Value("00003", "Hoz"), "1") << where;
    }
}

TEST_F(BaseSetupTest, AColumnAddedAndDeletedBeforeOkLeavesTheColumnsAsTheyWere) {
    b = Open();
    // A width set beforehand acts as a marker: it would be lost if the add and delete were treated
    // as a change to the existing columns.
    Base().ini->WriteInteger("Columns", "Width4", 77);
    Change([&](TBaseSetup& s) {
        s.AddColumn();
        // Row 12 is the added column, right after the eleven existing ones.
        s.SelectRow(12);
        s.ChooseType(7);
        EXPECT_TRUE(s.DeleteColumn(ui)); // a new column goes without a question
    });
    EXPECT_TRUE(ui.TextsOf(TInteraction::Kind::Question).empty());
    EXPECT_EQ(Value("Format", "Cols"), "11");
    // The type codes in index order; the added column's type 7 must not have replaced or shifted
    // one of them.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Base().columns[size_t(i)].colType,
                  std::vector<int>({0, 1, 2, 31, 42, 5, 6, 7, 8, 9, 6})[size_t(i)]);
    EXPECT_EQ(Value("Columns", "Width4"), "77");
}

TEST_F(BaseSetupTest, OnlyARenamedColumnRewritesOnlyItsName) {
    b = Open();
    Change([&](TBaseSetup& s) { s.ColNames[6] = "Remarks"; });
    EXPECT_EQ(Value("Columns", "Name6"), "Remarks");
    EXPECT_EQ(Value("Columns", "Width6"), "<none>");
    EXPECT_EQ(Value("Columns", "Order6"), "<none>");
    EXPECT_EQ(Base().columns[5].name, "Remarks");
}

TEST_F(BaseSetupTest, DeletingDictionaryTwoOfThreeRenumbersTheThird) {
    // Builds a base with three dictionaries in which Col4 uses the third (43 instead of 42). That
    // leaves the second one unused, which is what allows it to be deleted.
    std::string text = Replaced(SmallBaseText(), "Dicts=2", "Dicts=3");
    text = Replaced(text, "Col4=42", "Col4=43");
    text = Replaced(text, "[Dict0]", "[Dict3]\r\nName=Moods\r\nLast=1\r\n1=calm\r\n\r\n[Dict0]");
    b = Open(text);
    ui.AnswerYesNo(true);
    Change([&](TBaseSetup& s) {
        ASSERT_EQ(s.Dictionaries.size(), 3u);
        // DictIndex counts from 0, so 1 means the section Dict2.
        s.DictIndex = 1;
        EXPECT_TRUE(s.DeleteDictionary(ui));
        // Row 5 is Col4. Its code drops from 43 to 42 at once, because the third dictionary
        // becomes the second.
        EXPECT_EQ(s.ColCodes[5], 42);
    });
    EXPECT_EQ(Value("Format", "Dicts"), "2");
    EXPECT_EQ(Value("Format", "Col4"), "42");
    // The third dictionary moves to Dict2 with its name and entries, and Dict3 disappears, so the
    // sections stay numbered without a gap.
    EXPECT_EQ(Value("Dict2", "Name"), "Moods");
    EXPECT_EQ(Value("Dict2", "1"), "calm");
    EXPECT_EQ(Value("Dict3", "Name"), "<none>");
    EXPECT_EQ(Value("Dict0", "1"), "Anna"); // the contacts stay
}

TEST_F(BaseSetupTest, ADictionaryInUseOrAnAnsweredNoIsKept) {
    b = Open();
    TBaseSetup s;
    s.PrepareChange(Base(), b);
    // Index 0 is dictionary 1, which the column with code 31 uses. The refusal is a message, not a
    // question, so no answer is queued.
    s.DictIndex = 0;
    EXPECT_FALSE(s.DeleteDictionary(ui));
    EXPECT_EQ(ui.TextsOf(TInteraction::Kind::Message), std::vector<std::string>{LangText("MessageUsedDict")});
    s.SelectRow(7);
    ui.AnswerYesNo(false);
    EXPECT_FALSE(s.DeleteColumn(ui));
    EXPECT_EQ(s.Columns(), 11);
    EXPECT_TRUE(s.DeletedCols.empty());
}

TEST_F(BaseSetupTest, NumberingNeedsADigitsColumnAndColumnsStopAtSixtyThree) {
    TBaseSetup s;
    s.PrepareNew();
    // The three default columns include no digits column, so both switches stay off when asked to
    // turn on.
    s.SetAutoNum(true);
    s.SetAutoGroup(true);
    EXPECT_FALSE(s.AutoNumOn);
    EXPECT_FALSE(s.AutoGroupOn);
    s.AddColumn();
    s.SelectRow(4);
    EXPECT_FALSE(s.TypeItemEnabled(3)); // no dictionary yet
    s.ChooseType(6);
    EXPECT_TRUE(s.NumberingEnabled());
    // Giving row 4 the digits type also makes it the column to be numbered.
    EXPECT_EQ(s.AutoNumColumn, 4);
    s.FirstNumDown();
    EXPECT_EQ(s.FirstNumValue, 1);
    while (s.AddColEnabled()) s.AddColumn();
    // The loop above has no limit of its own; it ends because AddColEnabled turns false at 63
    // columns.
    EXPECT_EQ(s.Columns(), 63);
    // Row 4 is still the selected one, so this takes away the only digits column and numbering
    // becomes unavailable again.
    s.ChooseType(5);
    EXPECT_FALSE(s.NumberingEnabled());
    EXPECT_EQ(s.DeleteColEnabled(), true);
}

TEST_F(BaseSetupTest, DamagedFormatOpensTheDialogWithDefaults) {
    // Two damaged codes: 12 is not accepted and row 6 falls back to type 0, while 39 keeps its
    // type 3 but names a dictionary the base does not have.
    std::string text = Replaced(SmallBaseText(), "Col5=5", "Col5=12");
    text = Replaced(text, "Col6=6", "Col6=39");
    b = Open(text);
    TBaseSetup s;
    s.PrepareChange(Base(), b);
    s.SelectRow(6);
    EXPECT_EQ(s.RowType(), 0);
    s.SelectRow(7);
    EXPECT_EQ(s.RowType(), 3);
    EXPECT_EQ(s.RowDictionary(), -1); // dictionary 9 does not exist
    // There is nothing to compare here: the loop passes if every row can be selected despite the
    // damaged codes.
    for (int r = 1; r <= s.Columns(); ++r) s.SelectRow(r);
}

TEST_F(BaseSetupTest, AProtectedBaseKeepsItsPasswordAndIsNeverWrittenInTheClear) {
    for (const TProtection mode :
         {TProtection::DeniedWithoutPassword, TProtection::ReadOnlyWithoutPassword}) {
        catalogue.Bases.clear();
        window.tabs.clear();
        b = Open();
        SetBasePassword(Base(), "secret", mode, clock);
        // The protected form is written to disk before the change, so the command starts from a
        // base already stored with its password.
        ASSERT_TRUE(Base().ini->UpdateFile());
        const std::string path = Base().ini->FileName;
        ui.AnswerYesNo(true);
        const int nb = Change([&](TBaseSetup& s) {
            // Row 6 is the note at index 5, so the year moves from index 6 to 5, which the checks
            // below look for.
            s.SelectRow(6);
            EXPECT_TRUE(s.DeleteColumn(ui));
        });
        ASSERT_GE(nb, 0);
        const std::string bytes = ReadFileBytes(path);
        // Samples from records and dictionaries; finding one of them in the raw bytes would mean
        // that the rewritten file was stored in the clear.
        for (const char* plain : {"Harbour Lights", "Blue Lantern", "Rock", "Anna", "1995"})
            EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
        EXPECT_TRUE(ui.TextsOf(TInteraction::Kind::Password).empty()) << "no password asked";
        // The key stays with the base through the change, which is why no password had to be asked
        // for.
        EXPECT_EQ(Base(nb).ini->Key, "secret");
        EXPECT_EQ(Base(nb).base[0].Text(rfFirstColumn), "Harbour Lights");
        EXPECT_EQ(Base(nb).base[0].Text(rfFirstColumn + 5), "1995");
        // The two flags exclude each other: a denied base has Password=1 and ReadOnly=0, a
        // read-only one the reverse.
        EXPECT_EQ(Value("Common", "Password", nb), mode == TProtection::DeniedWithoutPassword ? "1" : "0");
        EXPECT_EQ(Value("Common", "ReadOnly", nb), mode == TProtection::DeniedWithoutPassword ? "0" : "1");
        // Opened afresh from the disk with the password, the change is there.
        TCatalogue other{setup, ui, window, clock};
        ui.AnswerPassword(TPasswordOutcome::Ok, "secret");
        const int ob = other.OpenBaseFile(path, false, true);
        ASSERT_GE(ob, 0);
        EXPECT_EQ(other.Bases[size_t(ob)]->cols, 10);
        EXPECT_EQ(other.Bases[size_t(ob)]->base[0].Text(rfFirstColumn + 5), "1995");
        // Opening the file afresh did ask for a password. Without clearing that entry, the check
        // in the next round that none was asked would fail.
        ui.ClearTranscript();
    }
}

TEST_F(BaseSetupTest, AFailedWriteOutLeavesTheOldFileAndTheOldStructure) {
    b = Open();
    const std::string path = Base().ini->FileName;
    // Pending changes are written first, so the bytes read next are the true state before the
    // command.
    Base().ini->UpdateFile();
    const std::string before = ReadFileBytes(path);
    // Without write permission on the folder no new file can be created in it, which makes writing
    // out the changed base fail.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    int nb = 0;
    {
        // Permission bits do not stop root, so the command runs unprivileged. The scope ends
        // before the permissions are restored.
        test::TScopedUnprivileged unprivileged;
        ui.AnswerYesNo(true);
        nb = Change([&](TBaseSetup& s) {
            s.SelectRow(5);
            EXPECT_TRUE(s.DeleteColumn(ui));
            s.ColNames[1] = "Renamed";
        });
    }
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(nb, -1);
    EXPECT_EQ(ReadFileBytes(path), before);
    // The failure has to undo the change in memory too: the deleted column, the new name and the
    // shifted record values are all back as they were.
    ASSERT_EQ(catalogue.Bases.size(), 1u);
    EXPECT_EQ(Base().cols, 11);
    EXPECT_EQ(Value("Format", "Cols"), "11");
    EXPECT_EQ(Value("Columns", "Name1"), "Artist");
    EXPECT_EQ(RecordValue("00001", 4), "1;3");
    EXPECT_EQ(RecordValue("00001", 10), "1");
    EXPECT_FALSE(ui.TextsOf(TInteraction::Kind::Message).empty()) << "the store said why";
}

TEST_F(BaseSetupTest, ThePictureFolderChooserCreatesTheFolderTypedOrRefusesIt) {
    const std::string locked = folder.File("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    ::mkdir(folder.File("shelf").c_str(), 0755);
    struct TCase {
        std::string typed;                 // in the folder edit
        std::optional<std::string> chosen; // in the chooser; none: it is never shown
        bool changed;
        std::string createdOrMissing; // a folder that must exist afterwards, or "!" + one that must not
    };
    // A typed folder is created before the chooser opens. The relative path is resolved against
    // the base's file and its folder remains even though the chooser is then cancelled. In the
    // last row nothing is typed, and the refusal comes from the chosen folder.
    const TCase cases[] = {
        {folder.File("shelf"), folder.File("shelf"), true, folder.File("shelf")},
        {folder.File("new/pictures"), folder.File("new/pictures"), true, folder.File("new/pictures")},
        {"relative/covers", std::nullopt, false, folder.File("relative/covers")},
        {locked + "/covers", std::nullopt, false, "!" + locked + "/covers"},
        {"", locked + "/inside", false, "!" + locked + "/inside"},
    };
    for (const TCase& c : cases) {
        // Who may not write into the locked folder cannot create one there.
        std::optional<test::TScopedUnprivileged> unprivileged;
        if (c.createdOrMissing[0] == '!') unprivileged.emplace();
        TBaseSetup s;
        s.PrepareNew();
        s.BaseFileName = folder.File("b.ovb");
        s.PictureDirText = c.typed;
        // rfind with position 0 tests whether the text starts with the locked path.
        const bool refusedAtStart = c.typed.rfind(locked, 0) == 0;
        // No answer is queued when the chooser will not open; it would be left over for the next
        // case.
        if (!refusedAtStart) ui.AnswerFile(c.chosen);
        ui.ClearTranscript();
        const bool chosen = s.ChoosePictureFolder(ui);
        EXPECT_EQ(chosen, c.changed) << c.typed;
        // After a refusal or a cancel the edit keeps what was typed. The chosen path is read only
        // for changed cases, which all have one.
        EXPECT_EQ(s.PictureDirText, c.changed ? *c.chosen : c.typed) << c.typed;
        const auto messages = ui.TextsOf(TInteraction::Kind::Message);
        const bool refused = refusedAtStart || (c.chosen && c.chosen->rfind(locked, 0) == 0);
        EXPECT_EQ(messages.size(), refused ? 1u : 0u) << c.typed;
        if (refused && !messages.empty()) {
            // Only the first ten characters are compared, because the full message also contains
            // the folder's path.
            EXPECT_EQ(messages[0].rfind(LangText("MessageFolderNotCreated", "").substr(0, 10), 0), 0u)
                << messages[0];
        }
        EXPECT_EQ(ui.TextsOf(TInteraction::Kind::Folder).size(), refusedAtStart ? 0u : 1u) << c.typed;
        const bool mustExist = c.createdOrMissing[0] != '!';
        const std::string dir = mustExist ? c.createdOrMissing : c.createdOrMissing.substr(1);
        struct stat info {};
        EXPECT_EQ(::stat(dir.c_str(), &info) == 0, mustExist) << dir;
    }
    ::chmod(locked.c_str(), 0755);
}

TEST(BaseDesign, PictureFolderIsStoredRelativeToTheBase) {
    EXPECT_EQ(StoredPictureDir("", "/data/my.ovb"), "\\") << "no folder is a lone backslash";
    // The base's folder is matched without regard to letter case, so /DATA counts as /data and
    // only "covers/" is stored.
    EXPECT_EQ(StoredPictureDir("/DATA/covers", "/data/my.ovb"), "covers/");
    EXPECT_EQ(StoredPictureDir("/elsewhere/pics/", "/data/my.ovb"), "/elsewhere/pics/");
}

} // namespace

namespace {

// A folder stored with backslashes (bases made on the older platform) is shown and used with this
// platform's separator, a lone backslash as none; left alone, it is not rewritten.
TEST_F(BaseSetupTest, AFolderStoredWithBackslashesIsShownAsAFolderAndKeptWhenUnchanged) {
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"covers\\", "covers/"}, {"covers\\big\\", "covers/big/"}, {"\\", ""}, {"covers/", "covers/"}};
    for (const Case& c : cases) {
        b = Open(SmallBaseText(std::string("PictureDir=") + c.stored + "\r\n"));
        ASSERT_EQ(b, 0);
        // The starting text tells a handler that never ran apart from a folder shown as empty,
        // which one of the cases expects.
        std::string shown = "<not shown>";
        ASSERT_EQ(Change([&](TBaseSetup& s) { shown = s.PictureDirText; }), 0);
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(Value("Common", "PictureDir"), c.stored) << "unchanged, the stored form stays";
        // Closing the base lets the next round open its own at index 0 again.
        ASSERT_TRUE(catalogue.CloseCurrentBase());
    }
}

// OK with a picture folder that is not there: it is made (relative to the base's file), or, when it
// cannot be, OK is refused with the message and nothing is written.
TEST_F(BaseSetupTest, OkCreatesAMissingPictureFolderOrRefusesIt) {
    const std::string locked = folder.File("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    struct Case {
        const char* what;
        bool newBase;
        std::string typed;
        bool copying;
        std::string folderAfter; // "" when none is to be made
        bool accepted;
    } cases[] = {
        {"a new base, a folder beside it", true, "covers", true, folder.File("covers"), true},
        {"a new base, an absolute folder", true, folder.File("far/away"), true, folder.File("far/away"),
         true},
        {"a change, a folder beside it", false, "pictures/big", true, folder.File("pictures/big"), true},
        {"a new base that copies nothing", true, "unused", false, "", true},
        {"a folder that cannot be made", true, locked + "/covers", true, "", false},
        {"a change to a folder that cannot be made", false, locked + "/covers", true, "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::optional<test::TScopedUnprivileged> unprivileged;
        if (!c.accepted) unprivileged.emplace();
        ui.ClearTranscript();
        // Each case gets its own file name, so the check that no base was written cannot be misled
        // by an earlier case.
        const std::string file = folder.File("base" + std::to_string(++n) + ".ovb");
        // Shared by both kinds of case; only a new base needs a file name, since a changed one
        // already has its file.
        auto work = [&](TBaseSetup& s) {
            s.CopyPicturesOn = c.copying;
            s.PictureDirText = c.typed;
            if (s.NewBase) s.BaseFileName = file;
        };
        int result;
        if (c.newBase) {
            windows.onBaseSetup = [&](TBaseSetup& s) {
                work(s);
                return true;
            };
            result = NewBaseCommand(catalogue, windows, ui, clock);
        } else {
            test::WriteFileBytes(file, SmallBaseText());
            b = catalogue.OpenBaseFile(file, false, true);
            ASSERT_GE(b, 0);
            // Drops whatever opening the base recorded, so the message count below covers the
            // setup command alone.
            ui.ClearTranscript();
            result = Change(work);
        }
        EXPECT_EQ(result >= 0, c.accepted) << c.what;
        if (!c.folderAfter.empty()) {
            EXPECT_TRUE(QFileInfo(QString::fromStdString(c.folderAfter)).isDir()) << c.what;
        }
        if (!c.copying) {
            // With copying switched off the folder is not needed, so its name alone must not cause
            // it to be created.
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder.File(c.typed)))) << c.what;
        }
        const auto messages = ui.TextsOf(TInteraction::Kind::Message);
        if (c.accepted) {
            EXPECT_TRUE(messages.empty()) << c.what << ": " << (messages.empty() ? "" : messages[0]);
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0], LangText("MessageFolderNotCreated", locked + "/covers")) << c.what;
            if (c.newBase) {
                EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)))
                    << c.what << ": no base written";
            } else {
                EXPECT_EQ(Value("Common", "PictureDir", b), "<none>") << c.what << ": nothing written";
            }
        }
        // Closes from the first tab until no base is left. A refused new base leaves the catalogue
        // empty, and the loop is then skipped.
        while (!catalogue.Bases.empty()) {
            window.SetCurrentTab(0);
            ASSERT_TRUE(catalogue.CloseCurrentBase());
        }
    }
    ::chmod(locked.c_str(), 0755);
}

} // namespace
