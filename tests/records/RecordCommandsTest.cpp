/*
 * Runs the commands that add, edit, clone, delete and number records against a small base of three
 * records, without a real editor window. A scripted editor plays the user: its callback inspects
 * and fills the TRecordEditor and returns whether it was saved. Questions take their answers from
 * the scripted ui, so an answer has to be queued before the command that asks. Results are then
 * read from several places that must agree: the rows, the stored record, the log, the list's
 * cursor and the recorded interactions.
 */
#include "records/RecordCommands.h"

#include "list/RecordFilter.h"
#include "platform/EditorPort.h"
#include "records/RecordEditor.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <algorithm>
#include <iterator>
#include <vector>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Short texts of the tests' own, so that messages can be compared word for word. The quotes around
// a record's name are not in these templates; they come in with the value put for %RecName%.
const char kLanguage[] = "MessageDeleteRecord=Delete %RecName%?\n"
                         "MessageNoDeleteDebt=%RecName% is with %User% since %Date%\n"
                         "MessageAutoNumIsOff=Numbering is off\n"
                         "MessageMenuNumberingRecs=Number?\n"
                         "MessageNumberingRecs=Numbering\n";

// Members are initialised in the order they are declared, so context must stay last: it is built
// from editors and shown.
struct RecordCommandsTest : TSmallBaseTest {
    TScriptedEditors editors;
    TListWindow shown{catalogue, list, setup, ui};
    // Counts the calls of the refresh callback handed to context. The tests expect one per
    // finished command, not one per record.
    int refreshed = 0;
    TRecordCommandContext context{catalogue, list, shown, ui, editors, setup, clock, [this] { ++refreshed; }};

    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // Row numbers shift when the list is sorted or filtered, so the tests name records by key and
    // translate here.
    std::string CurrentKey() { return list.ShownRecordKey(0, list.CurrentRow()); }
    void SelectKey(const std::string& key) { list.SetCurrentRow(list.ShownRowOfKey(0, key)); }
};

} // namespace

TEST_F(RecordCommandsTest, AddPutsTheCursorOnTheNewRecord) {
    Open();
    Base().filter.sortCol = 0; // by artist: the new record sorts first
    bool openFlag = false;
    editors.onRecord = [&](TRecordEditor& editor) {
        // Read from inside the callback, since the flag is set only while the editor is open;
        // after AddRecord it must be false again.
        openFlag = catalogue.EditorOpen;
        EXPECT_EQ(editor.EditMode, TRecordEditor::NewRecord);
        // FieldValues begins with column 3, so index 7 is column 10, the automatic number. The
        // base uses 1, 2 and 4, which makes 3 the lowest free one.
        EXPECT_EQ(editor.FieldValues[7].second, "3") << "the next free number";
        editor.firstName = "Aaron";
        return editor.Save();
    };
    AddRecord(context, 0);
    EXPECT_TRUE(openFlag);
    EXPECT_FALSE(catalogue.EditorOpen);
    // The last key given out was 00003, so the new record gets 00004, and the cursor must find it
    // wherever the sort puts it.
    EXPECT_EQ(CurrentKey(), "00004");
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(Base().base.size(), 4u);
    EXPECT_EQ(Value("00004", "Col10"), "3");

    // Cancel: nothing changes and the list is not touched.
    const size_t calls = shown.calls.size();
    editors.onRecord = [](TRecordEditor&) { return false; };
    AddRecord(context, 0);
    EXPECT_EQ(shown.calls.size(), calls);
    EXPECT_EQ(Base().base.size(), 4u);
}

TEST_F(RecordCommandsTest, EditAndCloneKeepTheirRecordInView) {
    Open();
    SelectKey("00003");
    editors.onRecord = [&](TRecordEditor& editor) {
        EXPECT_EQ(editor.firstName, "Luna");
        // A new artist can move the record to another row, so the cursor is checked by key and not
        // by row number.
        editor.firstName = "Zed";
        return editor.Save();
    };
    EditRecord(context, 0);
    EXPECT_EQ(CurrentKey(), "00003");
    EXPECT_EQ(Value("00003", "Col0"), "Zed");

    editors.onRecord = [&](TRecordEditor& editor) {
        EXPECT_EQ(editor.EditMode, TRecordEditor::CloneRecord);
        return editor.Save();
    };
    CloneRecord(context, 0);
    // The cursor goes to the copy, which has a key of its own, and not back to 00003.
    EXPECT_EQ(CurrentKey(), "00004");
    EXPECT_EQ(Value("00004", "Hoz"), "1");
}

TEST_F(RecordCommandsTest, SavingARecordKeepsTheColumnWidthsOnScreen) {
    // A base that stores a width for its title column: the list must not fall back to it after a
    // save when the user has widened the column since.
    std::string text = SmallBaseText();
    const std::string title = "Name2=Title\r\n";
    // The file counts columns from 1 and the code from 0: Name2 and Width2 belong to the column
    // asked for below as GridColumnOf(1).
    text.replace(text.find(title), title.size(), title + "Width2=96\r\n");
    Open(text);
    const int column = list.GridColumnOf(1);
    ASSERT_EQ(list.ColumnWidth(column), 96);
    editors.onRecord = [](TRecordEditor& editor) {
        if (editor.EditMode == TRecordEditor::NewRecord) editor.firstName = "Aaron";
        return editor.Save();
    };
    const struct {
        const char* command;
        void (*run)(TRecordCommandContext&, int);
    } commands[] = {{"edit", EditRecord}, {"add", AddRecord}, {"clone", CloneRecord}};
    for (const auto& command : commands) {
        SelectKey("00003");
        // Set anew before each command, so that one command losing the width cannot hide behind
        // another. 321 differs from the stored 96, so a fall back to the file's width shows.
        list.SetColumnWidth(column, 321);
        command.run(context, 0);
        EXPECT_EQ(list.ColumnWidth(column), 321) << command.command;
    }
    // Three records at first, one more from add and one from clone; edit adds none.
    EXPECT_EQ(Base().base.size(), 5u);
}

TEST_F(RecordCommandsTest, DeletingMarkedRecordsSkipsTheLentOne) {
    Open();
    setup.ConfirmMultiDelete = true;
    for (const char* key : {"00001", "00002", "00003"}) list.SetMark(list.ShownRowOfKey(0, key), true);
    // One answer covers all the marked records: the question lists them together, the lent one
    // included, and the refusal of that one follows as a message.
    ui.AnswerYesNo(true);
    DeleteRecords(context, 0);
    ASSERT_EQ(ui.Transcript().size() >= 2, true);
    EXPECT_EQ(ui.Transcript()[0].kind, TInteraction::Kind::Question);
    EXPECT_NE(ui.Transcript()[0].text.find("Harbour Lights - Blue Lantern"), std::string::npos);
    EXPECT_NE(ui.Transcript()[0].text.find("Wren - Two Chairs"), std::string::npos);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"\"Wren - Two Chairs\" is with Boris since " +
                                                       DottedDateText(45200)}));
    ASSERT_EQ(Base().base.size(), 1u);
    EXPECT_EQ(Base().base[0][rfKey], "00002");
    EXPECT_EQ(Value("00001", "Col0"), "<none>");
    EXPECT_EQ(Value("00003", "Col0"), "<none>");
    // Deleting 00003 leaves lastId at 3, so the next record becomes 00004 and an old key cannot
    // come to mean another record.
    EXPECT_EQ(Base().lastId, 3) << "keys are never handed out twice";
    EXPECT_EQ(Base().log->EntryCount(), 2);
    EXPECT_EQ(Base().log->EntryAction(0), laKillRecord);
    // One record is left; the list counts its heading as row 0, hence 2.
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(RecordCommandsTest, DeletingTheCurrentRecord) {
    Open();
    setup.ConfirmDeleteRecord = true;
    // A lent record alone: the message, and the list exactly as it was.
    SelectKey("00002");
    const size_t calls = shown.calls.size();
    // No answer is queued here: a lent record is refused before any question is put.
    DeleteRecords(context, 0);
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(shown.calls.size(), calls);
    EXPECT_EQ(Base().base.size(), 3u);
    // No to the question deletes nothing.
    SelectKey("00003");
    ui.AnswerYesNo(false);
    DeleteRecords(context, 0);
    EXPECT_EQ(Base().base.size(), 3u);
    ui.AnswerYesNo(true);
    // The record is not selected again after the No, so this also shows that the cursor stayed on
    // it.
    DeleteRecords(context, 0);
    bool asked = false;
    for (const TInteraction& i : ui.Transcript()) asked = asked || i.text == "Delete \"Luna - Afterglow\"?";
    EXPECT_TRUE(asked);
    EXPECT_EQ(Base().base.size(), 2u);
    EXPECT_EQ(RowOfKey("00003"), -1);
}

TEST_F(RecordCommandsTest, NumberingFillsGapsOnly) {
    Open();
    // Numbers 1, 2 and 4 are in use; two new records without a number get 3 and 5.
    for (const char* key : {"00004", "00005"}) {
        // Written straight into the file's sections, because a record added through the editor
        // would be given a number at once.
        Base().ini->WriteString(key, "Ent", "45103");
        Base().ini->WriteString(key, "Col0", key);
        Base().ini->WriteString(key, "Col10", "");
    }
    // Raised along with the records written by hand, so that the last key given out is not lower
    // than the keys in use.
    Base().ini->WriteString("Common", "LastID", "00005");
    // Rows are built from the sections on loading, so the base has to be loaded again and then
    // shown before the command can see the new records.
    catalogue.LoadBase(0);
    list.ShowBase(0, -1, true);
    ASSERT_EQ(Base().base.size(), 5u);
    ui.AnswerYesNo(true);
    NumberRecords(context, 0);
    EXPECT_EQ(Value("00004", "Col10"), "3");
    EXPECT_EQ(Value("00005", "Col10"), "5");
    EXPECT_FALSE(ui.ProgressVisible());
    EXPECT_EQ(ui.Transcript().back().kind, TInteraction::Kind::ProgressHidden);

    // Every record numbered: nothing is written into the records.
    auto records = [&] {
        std::vector<std::string> lines;
        TIniFile& ini = *Base().ini;
        // Picks out the record sections by their five-character keys beginning with 0. Other
        // sections, such as Common, are left out of the comparison.
        for (size_t s = 0; s < ini.SectionCount(); ++s)
            if (ini.SectionName(s).size() == 5 && ini.SectionName(s)[0] == '0')
                for (size_t i = 0; i < ini.LineCount(s); ++i) lines.emplace_back(ini.Line(s, i));
        return lines;
    };
    const auto before = records();
    ui.AnswerYesNo(true);
    NumberRecords(context, 0);
    EXPECT_EQ(records(), before);
    // No ends it; numbering off says so.
    ui.AnswerYesNo(false);
    NumberRecords(context, 0);
    // With numbering off the command gives its message without asking. The three queued answers
    // went to the three runs before, which AllAnswersUsed confirms.
    Base().autoNum = false;
    NumberRecords(context, 0);
    EXPECT_EQ(ui.Messages().back(), "Numbering is off");
    EXPECT_TRUE(ui.AllAnswersUsed());
}

// Records added one after another to a base sorted in descending order with a filter on: after each,
// the list shows what one whole sort of every record in the order they were added, then the filter,
// gives (equal records in the order they were added).
TEST_F(RecordCommandsTest, AddedRecordsShowInTheOrderOfAWholeSortWithAFilterOn) {
    Open();
    Base().filter.sortCol = 0; // by artist, then title, descending
    Base().filter.sortBack = true;
    Base().filter.values.assign(size_t(Base().cols), "");
    Base().filter.values[0] = "*a*";
    // The filter was set behind the list's back, so the view worked out earlier has to be dropped
    // before sorting and showing.
    Base().viewValid = false;
    shown.SortBase(0);
    shown.ShowBase(0, -1, true);
    // Repeated pairs test the order of equal records, which stays that of adding even though the
    // sort is descending. "Bo" has no a, so the filter hides a record that was just added.
    const std::vector<std::pair<std::string, std::string>> added = {
        {"Abba", "x"}, {"Zara", "y"}, {"Abba", "x"}, {"Mia", "x"},  {"Bo", "y"},
        {"Abba", "y"}, {"Nora", "x"}, {"Abba", "x"}, {"Zara", "y"},
    };
    TSpeedOptions whole;
    whole.placeLastRow = false;
    for (size_t k = 0; k < added.size(); ++k) {
        SCOPED_TRACE(k);
        editors.onRecord = [&](TRecordEditor& editor) {
            editor.firstName = added[k].first;
            editor.secondName = added[k].second;
            return editor.Save();
        };
        AddRecord(context, 0);
        // Taken before the rows are rearranged below; row 0 is the heading.
        std::vector<std::string> listed;
        for (int row = 1; row < list.RowCount(); ++row) listed.push_back(list.ShownRecordKey(0, row));

        // The same rows back in the order they were added (their keys), sorted as a whole.
        TBase& base = Base();
        // The rows are moved out, so base.base must not be read until it is filled again below.
        std::vector<TRow> rows(std::make_move_iterator(base.base.begin()),
                               std::make_move_iterator(base.base.end()));
        // Keys are padded with zeros to one length, so comparing them as text gives the order of
        // adding: "00009" comes before "00010".
        std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a[rfKey] < b[rfKey]; });
        base.base.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        orvisto::SortBase(base, setup, ui, whole);
        std::vector<std::string> expected;
        for (const int record : FilterPass(base, setup))
            expected.push_back(base.base[size_t(record)].Text(rfKey));
        EXPECT_EQ(listed, expected);
        // The rows have just been rearranged, so the view is worked out again; the next record is
        // then added to a properly sorted list.
        base.viewValid = false;
        list.ShowBase(0, -1, true);
    }
}
