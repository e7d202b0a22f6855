/*
 * Drives the record list without a window: fixtures build bases in memory, hand them to a
 * catalogue, and read the list back through its texts, widths, marks and paint descriptions.
 * ShowBase is the hinge, because it lays out the columns, refilters an invalid view and settles
 * the current row, so tests that use the list set up base, filter and settings first and call it
 * before checking. The scripted user interface and the fixed clock take the place of dialogs and
 * the real date, which keeps ages and transcripts repeatable. Later tests cover width fitting and
 * painting, then three small helpers that need no list: the timer countdowns, the sort arrow and
 * the cutting of cell texts.
 */
#include "list/RecordList.h"
#include "platform/TextUtils.h"
#include <QColor>

#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

using namespace orvisto;

namespace {

// Entry ages are counted back from this day, so the tests of the new mark give the same result
// whenever they run.
const QDate kToday(2024, 3, 10);

// One name=text pair per line. The text Filtering is checked literally in the ShowBase test, so
// changing it here breaks that test.
const char kLanguage[] = "FieldChecked=Yes\n"
                         "FieldNonChecked=No\n"
                         "MessageFilteringData=Filtering\n"
                         "MessageSortingBase=Sorting\n";

// Filled by position in braces throughout the tests, so reordering the fields or inserting one in
// the middle changes what the existing rows mean.
struct TCol {
    int32_t type = ctText;
    std::string name;
    // Places given explicitly count from 1, which is what leaves 0 free as the mark for a default.
    // AddBase turns 0 at index i into i + 1.
    int32_t order = 0; // 0: its place in the list
    bool show = true;
    // 0 stands for no stored width; the list then shows the column at kDefaultColWidth.
    int32_t width = 0;
};

// The numbers are kept as text, as in a stored row, so a test can also pass values such as "x" or
// "soon" that are not numbers.
struct TRec {
    std::vector<std::string> values; // one per column; missing ones are empty
    std::string debtor = "0";
    std::string owner = "0";
    // A day number as text, on the scale of DayNumber(kToday).
    std::string entered = "0";
};

// Members are constructed in the order they are declared, and catalogue and list are built from
// the ones above them. Keep setup, ui, window and clock first, then catalogue, then list.
struct RecordListTest : ::testing::Test {
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{kToday};
    TCatalogue catalogue{setup, ui, window, clock};
    TRecordList list{catalogue, setup, ui, clock};

    // Runs once per suite, not per test. GroupedList and PaintedList count as suites of their own
    // and inherit this pair, so the texts are loaded again for each of them.
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    int Today() const { return DayNumber(kToday); }

    // Builds one base and appends it to the catalogue, which takes ownership. The returned
    // reference points at the heap object, so it stays good when more bases are added, but it
    // dangles after catalogue.Bases.clear(). Nothing is shown yet; the test calls ShowBase itself.
    TBase& AddBase(const std::vector<TCol>& cols, const std::vector<TRec>& recs, bool readOnly = false) {
        auto base = std::make_unique<TBase>();
        base->ini = std::make_unique<TIniFile>();
        // The folder part is what BaseFolder() is later expected to return: "/data/bases/".
        base->ini->FileName = "/data/bases/music.ovb";
        base->ini->ReadOnly = readOnly;
        base->name = "Music";
        base->cols = int32_t(cols.size());
        for (size_t i = 0; i < cols.size(); ++i)
            base->columns.push_back({cols[i].type, cols[i].width,
                                     cols[i].order ? cols[i].order : int32_t(i + 1), cols[i].show,
                                     cols[i].name});
        // One filter text per column, so a test can assign values[0] directly without resizing.
        base->filter.values.assign(cols.size(), "");
        // Carriers are numbered from 1 in stored values, so CD-R is 2 and VHS is 6; the order of
        // this list decides the expected texts in DisplayTexts.
        base->carriers = {"CD", "CD-R", "CD-RW", "DVD", "On HDD", "VHS"};
        // The first entry is the dictionary's title and the values follow it, so stored index 1 is
        // Rock, 2 is Jazz and 3 is Blues.
        base->dictionaries = {{"Genres", "Rock", "Jazz", "Blues"}};
        base->dicts = 1;
        // Contacts are addressed by number, here 0 to 5. A record that names contact 9 therefore
        // refers to one that does not exist, which PaintedList relies on.
        base->contacts.resize(6);
        for (size_t r = 0; r < recs.size(); ++r) {
            // The record's own fields come first and the column values start at rfFirstColumn. The
            // strings start empty, which is how values missing from TRec become empty cells.
            std::vector<std::string> cells(cols.size() + size_t(rfFirstColumn));
            // Keys count from 1 while base rows count from 0: the record at index 2 gets "00003".
            cells[rfKey] = RecordKey(int32_t(r + 1));
            cells[rfEntered] = recs[r].entered;
            cells[rfOwner] = recs[r].owner;
            cells[rfDebtor] = recs[r].debtor;
            cells[rfGivenDate] = "0";
            cells[rfLines] = cells[rfImages] = "0";
            for (size_t c = 0; c < cols.size() && c < recs[r].values.size(); ++c)
                cells[size_t(rfFirstColumn) + c] = recs[r].values[c];
            // The views point into cells, so cells must have its final size and contents before
            // they are made.
            std::vector<std::string_view> views(cells.begin(), cells.end());
            TRow row;
            row.Assign(views);
            base->base.push_back(std::move(row));
        }
        catalogue.Bases.push_back(std::move(base));
        return *catalogue.Bases.back();
    }

    // Three name-like columns and the given first names.
    TBase& NamesBase(const std::vector<std::string>& firsts) {
        // The second names are S1, S2 and so on, which makes each record's full name predictable:
        // the first one in a list of N1, N2 reads "N1 - S1".
        std::vector<TRec> recs;
        for (size_t i = 0; i < firsts.size(); ++i)
            recs.push_back({{firsts[i], "S" + std::to_string(i + 1), "x"}});
        return AddBase({{ctName1, "First"}, {ctName2, "Second"}, {ctText, "Note"}}, recs);
    }

    // Starts at row 1 because row 0 is the header. A list without records still has one blank row,
    // so the result then holds one empty string and not none.
    std::vector<std::string> ColumnTexts(int gridCol) const {
        std::vector<std::string> out;
        for (int r = 1; r < list.RowCount(); ++r) out.push_back(list.CellText(gridCol, r));
        return out;
    }
};

// ---- Placing the columns ----------------------------------------------------------------------------

TEST_F(RecordListTest, ColumnPlacement) {
    // Four columns are placed in different ways. The total counts the mark and state columns too,
    // so four visible columns give 6 and two give 4.
    struct TCase {
        const char* what;
        std::vector<int32_t> orders;
        std::vector<bool> shows;
        // Indices into the base's columns, in the order they appear on screen. With places {3, 1,
        // 4, 2}, column 1 comes first, then 3, then 0, then 2; hiding columns 1 and 2 leaves {3,
        // 0}.
        std::vector<int> colOrder;
        int columnCount;
    };
    const TCase cases[] = {
        {"in column order", {1, 2, 3, 4}, {true, true, true, true}, {0, 1, 2, 3}, 6},
        {"by display position", {3, 1, 4, 2}, {true, true, true, true}, {1, 3, 0, 2}, 6},
        {"hidden columns close the gaps", {3, 1, 4, 2}, {true, false, false, true}, {3, 0}, 4},
        {"one column left", {2, 1, 3, 4}, {false, false, true, false}, {2}, 3},
        {"every column off keeps one data column", {1, 2, 3, 4}, {false, false, false, false}, {}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case shows base 0, so the base of the previous case has to go first.
        catalogue.Bases.clear();
        std::vector<TCol> cols;
        for (size_t i = 0; i < c.orders.size(); ++i)
            cols.push_back({ctText, "C" + std::to_string(i), c.orders[i], c.shows[i]});
        TBase& base = AddBase(cols, {{{"v0", "v1", "v2", "v3"}}});
        list.ShowBase(0, -1, true);
        EXPECT_EQ(base.colOrder, c.colOrder);
        EXPECT_EQ(list.ColumnCount(), c.columnCount);
        for (size_t k = 0; k < c.colOrder.size(); ++k) {
            // Checks both directions of the mapping: position k on screen must lead to base column
            // colOrder[k], and that column's header and value must appear there.
            const int gridCol = kFirstDataCol + int(k);
            EXPECT_EQ(list.GridColumnOf(c.colOrder[k]), gridCol);
            EXPECT_EQ(list.CellText(gridCol, 0), "C" + std::to_string(c.colOrder[k]));
            EXPECT_EQ(list.CellText(gridCol, 1), "v" + std::to_string(c.colOrder[k]));
        }
        // A hidden column has no place in the grid, so looking it up gives -1 and not a
        // neighbouring column.
        for (size_t i = 0; i < c.shows.size(); ++i)
            if (!c.shows[i]) {
                EXPECT_EQ(list.GridColumnOf(int(i)), -1);
            }
    }
}

// The grid keeps one data column even when nothing is visible. It maps to base column -1, so
// setting its width, saving, sorting and painting the arrow must leave the base's columns alone.
TEST_F(RecordListTest, AllColumnsOffShowsAnEmptyColumnThatNothingTouches) {
    TBase& base = AddBase({{ctName1, "First", 1, false}, {ctName2, "Second", 2, false}}, {{{"a", "b"}}});
    // With the Columns section already in the document, the missing Width1 further down shows that
    // saving wrote no such key, not merely that the section was absent.
    base.ini->WriteString("Columns", "Marker", "1");
    list.ShowBase(0, -1, true);
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(list.CellText(2, 0), "");
    EXPECT_EQ(list.CellText(2, 1), "");
    EXPECT_EQ(list.BaseColumnAt(2), -1);
    // Accepted by the grid but tied to no base column, so the save that follows has nowhere to put
    // 99.
    list.SetColumnWidth(2, 99);
    list.SaveColumnWidths(0);
    EXPECT_EQ(base.columns[0].width, 0);
    EXPECT_EQ(base.ini->ReadString("Columns", "Width1", "none"), "none");
    EXPECT_FALSE(list.SortByHeader(2));
    EXPECT_EQ(list.CellPaint(2, 0, false).arrowRoom, 0);
}

// The two columns are shown in swapped order, so grid column 2 is base column 1. This catches code
// that mixes up screen positions and base columns when reading or storing widths.
TEST_F(RecordListTest, WidthsComeFromTheBaseAndGoBackIntoItsDocument) {
    TBase& base =
        AddBase({{ctName1, "First", 2, true, 120}, {ctName2, "Second", 1, true, 0}}, {{{"a", "b"}}});
    list.ShowBase(0, -1, true);
    EXPECT_EQ(list.ColumnWidth(0), kMarkColWidth);
    EXPECT_EQ(list.ColumnWidth(1), kStateColWidth);
    EXPECT_EQ(list.ColumnWidth(2), kDefaultColWidth); // column 1 stores no width
    EXPECT_EQ(list.ColumnWidth(3), 120);

    list.SetColumnWidth(2, 77);
    // The key names count base columns from 1, not screen positions: the 77 set on grid column 2
    // belongs to columns[1] and is written as Width2.
    list.SaveColumnWidths(0);
    EXPECT_EQ(base.columns[1].width, 77);
    EXPECT_EQ(base.columns[0].width, 120);
    EXPECT_EQ(base.ini->ReadInteger("Columns", "Width2", 0), 77);
    EXPECT_EQ(base.ini->ReadInteger("Columns", "Width1", 0), 120);
}

// ---- State cells and display texts ------------------------------------------------------------------

TEST_F(RecordListTest, StateCells) {
    // The state cell is a string of letters in fixed order: g for lent, h for owned by someone, n
    // for new. A record with debtor 1, owner 2 and an age of 3 days gives "ghn".
    struct TCase {
        const char* what;
        std::string debtor, owner;
        // NewCDSignDays is left at its default, and the cases pin the limit as inclusive: 15 days
        // still gives n, 16 days does not.
        int enteredDaysAgo;
        bool newSignShow;
        std::string expected;
    };
    const TCase cases[] = {
        {"lent to 3 and owned by 5", "3", "5", 400, true, "gh"},
        {"entered exactly NewCDSignDays ago", "0", "0", 15, true, "n"},
        {"one day older", "0", "0", 16, true, ""},
        {"entered today", "0", "0", 0, true, "n"},
        {"new marks switched off", "0", "0", 0, false, ""},
        {"all three", "1", "2", 3, true, "ghn"},
        {"not a number counts as 0", "x", "1.5", 400, true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        catalogue.Bases.clear();
        setup.NewCDSignShow = c.newSignShow;
        TBase& base = AddBase({{ctName1, "First"}},
                              {{{"a"}, c.debtor, c.owner, std::to_string(Today() - c.enteredDaysAgo)}});
        list.ShowBase(0, -1, true);
        EXPECT_EQ(list.CellText(kStateCol, 1), c.expected);
        // lentShown counts the lent records in view, so it must agree with the g in the single
        // row, whatever other letters stand there.
        EXPECT_EQ(base.lentShown, c.expected.find('g') != std::string::npos ? 1 : 0);
    }
}

// Day 0 lies far more than 15 days before kToday, so an unreadable date yields an old record and
// no n.
TEST_F(RecordListTest, EnteredValueThatIsNoNumberIsDayZero) {
    AddBase({{ctName1, "First"}}, {{{"a"}, "0", "0", "soon"}});
    list.ShowBase(0, -1, true);
    EXPECT_EQ(list.CellText(kStateCol, 1), "");
}

// Calls DisplayText directly, without a shown list. The base matters only for its carriers and its
// dictionary; the column type is passed in, not taken from the base's own column.
TEST_F(RecordListTest, DisplayTexts) {
    TBase& base = AddBase({{ctName1, "First"}}, {});
    struct TCase {
        int32_t type;
        std::string value;
        std::string expected;
    };
    // Times lose one leading zero of the hour and 0:00 becomes empty, while texts not shaped like
    // a time pass through. The carrier cases fit 64 * carrier + count: 130 is 2 * 64 + 2, hence "2
    // CD-R"; 64 has count 0, 3 has carrier 0, and 449 would need a seventh carrier, so they stay
    // empty. Type 31 takes one dictionary index, 41 several separated by semicolons. Types with no
    // known rule show nothing.
    const TCase cases[] = {
        {ctTime, "00:00", ""},
        {ctTime, "0:00", ""},
        {ctTime, "09:05", "9:05"},
        {ctTime, "9:05", "9:05"},
        {ctTime, "12:30", "12:30"},
        {ctTime, "0930", "0930"},
        {ctTime, "0ч:5", "0ч:5"},
        {ctCarrier, "130", "2 CD-R"},
        {ctCarrier, "64", ""},
        {ctCarrier, "3", ""},
        {ctCarrier, "385", "1 VHS"},
        {ctCarrier, "449", ""},
        {ctCarrier, "-1", ""},
        {ctCarrier, "x", ""},
        {ctBool, "1", "Yes"},
        {ctBool, "0", "No"},
        {ctBool, "", "No"},
        {ctBool, "2", "No"},
        {31, "2", "Jazz"},
        {41, "1;3", "Rock, Blues"},
        {41, "", ""},
        {31, "9", ""},
        {ctText, " as stored ", " as stored "},
        {ctDigits, "007", "007"},
        {ctDate, "01-02-2003", "01-02-2003"},
        {30, "1", ""},
        {3, "text", ""},
        {99, "text", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.value);
        EXPECT_EQ(DisplayText(base, c.type, c.value, "Yes", "No"), c.expected);
    }
}

// Checks that the grid passes each column's own type to the conversion. Data starts at grid column
// 2, so the five columns are 2 to 6 and the genre is in the last one.
TEST_F(RecordListTest, CellTextsAreTheDisplayTexts) {
    AddBase({{ctName1, "First"}, {ctBool, "Seen"}, {ctTime, "Length"}, {ctCarrier, "Carrier"}, {31, "Genre"}},
            {{{"a", "1", "09:05", "130", "2"}}, {{"b", "0", "00:00", "64", "7"}}});
    list.ShowBase(0, -1, true);
    EXPECT_EQ(ColumnTexts(3), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(ColumnTexts(4), (std::vector<std::string>{"9:05", ""}));
    EXPECT_EQ(ColumnTexts(5), (std::vector<std::string>{"2 CD-R", ""}));
    EXPECT_EQ(ColumnTexts(6), (std::vector<std::string>{"Jazz", ""}));
    EXPECT_EQ(list.CellText(6, 0), "Genre");
    // Outside the grid nothing is read.
    EXPECT_EQ(list.CellText(7, 1), "");
    // Two records give rows 0 to 2, so row 3 is the first one outside, just as column 7 is above.
    EXPECT_EQ(list.CellText(2, 3), "");
    EXPECT_EQ(list.CellText(-1, 1), "");
}

// The only record is lent but filtered out, so lentShown must be 0: it counts what is in view, not
// what the base holds.
TEST_F(RecordListTest, EmptyListHasOneEmptyRowAndItsHeader) {
    TBase& base = AddBase({{ctName1, "First"}, {ctName2, "Second"}}, {{{"a", "b"}, "2"}});
    // Set before ShowBase, which applies the filter. The pattern matches no first name.
    base.filter.values[0] = "nothing*";
    list.ShowBase(0, -1, true);
    EXPECT_TRUE(base.shown.empty());
    EXPECT_FALSE(list.ShowsRecords());
    // The header plus one blank row. That row is current but stands for no record, so callers must
    // ask ShowsRecords() and not rely on RowCount().
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.CellText(2, 0), "First");
    EXPECT_EQ(list.CellText(2, 1), "");
    EXPECT_EQ(list.CellText(kStateCol, 1), "");
    EXPECT_EQ(base.lentShown, 0);
    EXPECT_EQ(list.CurrentRow(), 1);
}

// ---- ShowBase -----------------------------------------------------------------------------------------

TEST_F(RecordListTest, ShowBaseRefiltersOnlyWhenTheViewIsInvalid) {
    TBase& base = NamesBase({"a", "b", "c"});
    // A view holding only the third record, declared valid. If ShowBase refiltered anyway, the
    // empty filter would bring back the three records.
    base.shown = {2};
    base.viewValid = true;
    list.ShowBase(0, -1, true);
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::string>{"c"}));

    base.viewValid = false;
    // The second argument is the base shown before, here the same one, and the third tells whether
    // this is the first showing. With viewValid false the hand-made view is thrown away and
    // rebuilt.
    list.ShowBase(0, 0, false);
    EXPECT_TRUE(base.viewValid);
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::string>{"a", "b", "c"}));
    // The progress message is shown while the list is filled and hidden again.
    EXPECT_FALSE(ui.ProgressVisible());
    ASSERT_FALSE(ui.Transcript().empty());
    // The transcript keeps the message after it was hidden, so its text can still be checked.
    EXPECT_EQ(ui.Transcript().front().text, "Filtering");
}

// Switching bases first stores row and widths in the base being left, named by the second
// argument, then takes them from the new one. Passing the wrong previous index would store them in
// the wrong base.
TEST_F(RecordListTest, ShowBaseKeepsThePreviousBasesRowAndWidthsAndRestoresItsOwn) {
    TBase& music = NamesBase({"a", "b", "c", "d"});
    TBase& films = NamesBase({"e", "f"});
    list.ShowBase(0, -1, true);
    list.SetCurrentRow(3);
    list.SetColumnWidth(2, 90);
    // Leaves music with row 3 and width 90. Films has two records, so the row is held at 2.
    list.ShowBase(1, 0, false);
    EXPECT_EQ(music.filter.listRow, 3);
    EXPECT_EQ(music.columns[0].width, 90);
    EXPECT_EQ(list.CurrentRow(), 2); // row 3 is beyond films' rows
    list.SetCurrentRow(1);
    // Returning to music brings back row 3 and width 90 from the base itself, while films keeps
    // the row 1 chosen just before.
    list.ShowBase(0, 1, false);
    EXPECT_EQ(films.filter.listRow, 1);
    EXPECT_EQ(list.CurrentRow(), 3);
    EXPECT_EQ(list.ColumnWidth(2), 90);
    EXPECT_EQ(list.BaseFolder(), "/data/bases/");
    // Marks do not survive a rebuild.
    list.SetMark(1, true);
    list.ShowBase(0, 0, false);
    EXPECT_FALSE(list.Marked(1));
    EXPECT_EQ(list.MarkedCount(), 0);
}

TEST_F(RecordListTest, AnIndexOutsideTheBasesShowsNothing) {
    NamesBase({"a"});
    list.ShowBase(0, -1, true);
    // Base 0 is being left for an index that does not exist. The list hides, and texts and
    // painting then answer with nothing although a base is still loaded.
    list.ShowBase(5, 0, false);
    EXPECT_FALSE(list.Visible());
    EXPECT_EQ(list.CellText(2, 1), "");
    EXPECT_FALSE(list.CellPaint(2, 1, false).paint);
}

// ---- Marks ----------------------------------------------------------------------------------------------

TEST_F(RecordListTest, MarkedRecordNames) {
    // With five marks each name is listed; with seven only the first three, a line of dots and the
    // last one. Each name starts on a new line, and a comma ends each one that has another name
    // after it, the dots excepted.
    struct TCase {
        int marked;
        std::string expected;
    };
    const TCase cases[] = {
        {0, ""},
        {1, "\r\nN1 - S1"},
        {5, "\r\nN1 - S1,\r\nN2 - S2,\r\nN3 - S3,\r\nN4 - S4,\r\nN5 - S5"},
        {7, "\r\nN1 - S1,\r\nN2 - S2,\r\nN3 - S3,\r\n     ...\r\nN7 - S7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.marked);
        catalogue.Bases.clear();
        std::vector<std::string> firsts;
        for (int i = 1; i <= 8; ++i) firsts.push_back("N" + std::to_string(i));
        NamesBase(firsts);
        list.ShowBase(0, -1, true);
        for (int r = 1; r <= c.marked; ++r) list.SetMark(r, true);
        // Filled beforehand to show that the text is replaced, not appended to, and is emptied
        // when nothing is marked. The return value tells the two outcomes apart.
        std::string text = "old";
        EXPECT_EQ(list.MarkedRecordNames(0, text), c.marked > 0);
        EXPECT_EQ(text, c.expected);
    }
}

// Record B has no second name, so the dash is left out as well. Row 1 is not marked and leaves no
// gap or comma.
TEST_F(RecordListTest, MarkedRecordNamesSkipsUnmarkedRowsAndEmptyNames) {
    AddBase({{ctName1, "First"}, {ctName2, "Second"}}, {{{"A", "a"}}, {{"B", ""}}, {{"C", "c"}}});
    list.ShowBase(0, -1, true);
    list.SetMark(2, true);
    list.SetMark(3, true);
    std::string text;
    EXPECT_TRUE(list.MarkedRecordNames(0, text));
    EXPECT_EQ(text, "\r\nB,\r\nC - c");
}

// Six records in which rows 1, 2 and 5 form group A, row 3 is alone in B, and rows 4 and 6 have no
// group. Values are compared without surrounding spaces, so " A " belongs to A and " " counts as
// blank.
struct GroupedList : RecordListTest {
    void SetUp() override {
        TBase& base =
            AddBase({{ctName1, "First"}, {ctName2, "Second"}, {ctText, "Group"}}, {{{"r1", "", "A"}},
                                                                                   {{"r2", "", " A "}},
                                                                                   {{"r3", "", "B"}},
                                                                                   {{"r4", "", " "}},
                                                                                   {{"r5", "", "A"}},
                                                                                   {{"r6", "", ""}}});
        base.autoGroup = true;
        base.autoNumField = 3; // 1-based: the third column
        list.ShowBase(0, -1, true);
    }
    std::vector<bool> Marks() const {
        std::vector<bool> out;
        for (int r = 1; r < list.RowCount(); ++r) out.push_back(list.Marked(r));
        return out;
    }
};

TEST_F(GroupedList, MarkGroupRowsMarksTheWholeGroup) {
    // Any member can stand for its group: row 2 marks rows 1, 2 and 5, and row 5 then clears the
    // same three.
    list.MarkGroupRows(0, 2, true);
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false, false, true, false}));
    list.MarkGroupRows(0, 5, false);
    EXPECT_EQ(Marks(), (std::vector<bool>(6, false)));
    // A row without a group value is no group.
    list.MarkGroupRows(0, 4, true);
    EXPECT_EQ(Marks(), (std::vector<bool>(6, false)));
}

// A click in the mark column flips the clicked row and gives its group the same state. Row 5 is
// already marked through row 1, so clicking it clears the whole group.
TEST_F(GroupedList, MarkColumnClickMarksTheGroupAndTogglesBack) {
    TListMouseUp up = list.MouseUp(TMouseButton::Left, kMarkCol, 1, 5, 30, 5, 30);
    EXPECT_TRUE(up.marksChanged);
    EXPECT_TRUE(up.rowChosen);
    EXPECT_EQ(list.CurrentRow(), 1);
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false, false, true, false}));
    list.MouseUp(TMouseButton::Left, kMarkCol, 5, 5, 90, 5, 90);
    EXPECT_EQ(Marks(), (std::vector<bool>(6, false)));
    // Row 6 has no group, yet the click still marks that row. This differs from MarkGroupRows,
    // which leaves a row without a group value alone.
    list.MouseUp(TMouseButton::Left, kMarkCol, 6, 5, 110, 5, 110);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false, false, false, true}));
}

// Rows 2 and 3 bring in groups A and B. Row 6 belongs to none and simply keeps its mark, so only
// row 4 ends up unmarked.
TEST_F(GroupedList, MarkGroupsOfMarkedRowsEqualsMarkingEachGroup) {
    list.SetMark(3, true);
    list.SetMark(2, true);
    list.SetMark(6, true);
    list.MarkGroupsOfMarkedRows(0);
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true, false, true, true}));
}

TEST_F(GroupedList, GroupMembersAreJoinedWithoutALine) {
    // Rows 1 and 2 hold "A" and " A ": joined; row 2 and 3 differ; row 4's value is blank.
    EXPECT_TRUE(list.CellPaint(2, 1, false).joinBelow);
    EXPECT_FALSE(list.CellPaint(2, 2, false).joinBelow);
    EXPECT_FALSE(list.CellPaint(2, 4, false).joinBelow);
    EXPECT_FALSE(list.CellPaint(2, 6, false).joinBelow); // the last row
    EXPECT_FALSE(list.CellPaint(2, 0, false).joinBelow); // the header
    // Grouping is looked up while painting, so switching it off takes effect without another
    // ShowBase.
    catalogue.Bases[0]->autoGroup = false;
    EXPECT_FALSE(list.CellPaint(2, 1, false).joinBelow);
}

// The header click depends on whether anything is marked: one mark is enough to make it clear, and
// only from zero does it mark each row. From one mark of three the count goes 0, 3, 0.
TEST_F(RecordListTest, MarkColumnHeaderMarksAllAndClearsAgain) {
    NamesBase({"a", "b", "c"});
    list.ShowBase(0, -1, true);
    list.SetMark(2, true);
    // Some marked: the header clears them.
    EXPECT_TRUE(list.MouseUp(TMouseButton::Left, kMarkCol, 0, 4, 4, 4, 4).marksChanged);
    EXPECT_EQ(list.MarkedCount(), 0);
    list.MouseUp(TMouseButton::Left, kMarkCol, 0, 4, 4, 4, 4);
    EXPECT_EQ(list.MarkedCount(), 3);
    EXPECT_EQ(ColumnTexts(kMarkCol), (std::vector<std::string>{">", ">", ">"}));
    list.MouseUp(TMouseButton::Left, kMarkCol, 0, 4, 4, 4, 4);
    EXPECT_EQ(ColumnTexts(kMarkCol), (std::vector<std::string>{"", "", ""}));
}

// The blank row of an empty list can be clicked like any other but has no record behind it, so it
// must take no mark and must not report a chosen row.
TEST_F(RecordListTest, MarkClicksOnAnEmptyListDoNothing) {
    TBase& base = NamesBase({"a"});
    base.filter.values[0] = "zzz";
    list.ShowBase(0, -1, true);
    const TListMouseUp header = list.MouseUp(TMouseButton::Left, kMarkCol, 0, 4, 4, 4, 4);
    const TListMouseUp row = list.MouseUp(TMouseButton::Left, kMarkCol, 1, 4, 24, 4, 24);
    EXPECT_FALSE(header.marksChanged);
    EXPECT_FALSE(row.marksChanged);
    EXPECT_FALSE(row.rowChosen);
    EXPECT_EQ(list.MarkedCount(), 0);
    std::string names;
    EXPECT_FALSE(list.MarkedRecordNames(0, names));
}

// ---- Keys and rows -------------------------------------------------------------------------------------

TEST_F(RecordListTest, ShownRecordKeyAndShownRowOfKey) {
    // Records 0 and 2 pass the filter "a*", so grid row 2 is the record with key 00003. Reading
    // the key straight from base row 2 - 1 would wrongly give 00002.
    TBase& base = NamesBase({"apple", "bean", "apricot", "corn"});
    base.filter.values[0] = "a*";
    list.ShowBase(0, -1, true);
    ASSERT_EQ(base.shown, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.ShownRecordKey(0, 1), "00001");
    EXPECT_EQ(list.ShownRecordKey(0, 2), "00003");
    // Rows past the end, the header row and an unknown base give an empty key and not an error.
    EXPECT_EQ(list.ShownRecordKey(0, 3), "");
    EXPECT_EQ(list.ShownRecordKey(0, 0), "");
    EXPECT_EQ(list.ShownRecordKey(4, 1), "");
    EXPECT_EQ(list.ShownRowOfKey(0, "00003"), 2);
    // A key that is not in view leads to row 1, so callers get a valid row but cannot take it as
    // proof that the record was found.
    EXPECT_EQ(list.ShownRowOfKey(0, "00002"), 1); // filtered out
    EXPECT_EQ(list.ShownRowOfKey(0, ""), 1);
    base.shown.clear();
    EXPECT_EQ(list.ShownRowOfKey(0, "00001"), 1);
}

// ---- Mouse
// -------------------------------------------------------------------------------------------------

TEST_F(RecordListTest, AClickIsAPointerMovedAtMostTwoPixels) {
    // The limit holds for each axis separately: (-2, 2) is still a click, while 3 pixels on one
    // axis alone make it a drag.
    struct TCase {
        int dx, dy;
        bool click;
    };
    const TCase cases[] = {{0, 0, true},  {2, 0, true},   {-2, 2, true},
                           {3, 0, false}, {0, -3, false}, {3, 3, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        catalogue.Bases.clear();
        TBase& base = NamesBase({"a", "b"});
        list.ShowBase(0, -1, true);
        const TListMouseUp up = list.MouseUp(TMouseButton::Left, 3, 1, 100, 30, 100 + c.dx, 30 + c.dy);
        EXPECT_EQ(up.handled, c.click);
        // A click in a data cell moves the search column there. A drag leaves it at grid column 2,
        // where it stood after ShowBase.
        EXPECT_EQ(base.searchCol, c.click ? 3 : 2);
        if (c.click) {
            EXPECT_EQ(up.repaintRow, 1);
        }
    }
}

// Two records give rows 0 to 2, so row 3 is outside the cells, as is column -1. These calls must
// change nothing, which the unmoved search column confirms.
TEST_F(RecordListTest, OnlyTheLeftButtonInsideTheCellsCounts) {
    TBase& base = NamesBase({"a", "b"});
    list.ShowBase(0, -1, true);
    EXPECT_FALSE(list.MouseUp(TMouseButton::Right, 3, 1, 0, 0, 0, 0).handled);
    EXPECT_FALSE(list.MouseUp(TMouseButton::Left, -1, 1, 0, 0, 0, 0).handled);
    EXPECT_FALSE(list.MouseUp(TMouseButton::Left, 3, 3, 0, 0, 0, 0).handled);
    EXPECT_EQ(base.searchCol, 2);
    // The state column chooses the row.
    const TListMouseUp up = list.MouseUp(TMouseButton::Left, kStateCol, 2, 0, 0, 0, 0);
    EXPECT_TRUE(up.rowChosen);
    EXPECT_FALSE(up.marksChanged);
    EXPECT_EQ(list.CurrentRow(), 2);
}

// Sorting moves rows, so the current record is followed by its key. Apple goes from row 1 to row 3
// when the names are reversed, and to row 2 when the years run 2005, 1999, 1970.
TEST_F(RecordListTest, HeaderClickSortsReversesAndKeepsTheCurrentRecord) {
    TBase& base = AddBase({{ctName1, "First"}, {ctName2, "Second"}, {ctDigits, "Year"}},
                          {{{"Apple", "", "1999"}}, {{"Banana", "", "1970"}}, {{"Cherry", "", "2005"}}});
    list.ShowBase(0, -1, true);
    std::vector<int> followed;
    // Collects the reported rows, so the check below shows that one click gives one notification,
    // with the final row.
    list.CurrentRowChanged = [&](int row) { followed.push_back(row); };
    EXPECT_EQ(list.CellPaint(2, 0, false).arrowRoom, 17);
    EXPECT_FALSE(list.CellPaint(2, 0, false).arrowUp);
    EXPECT_EQ(list.CellPaint(3, 0, false).arrowRoom, 0);

    // Apple is current; the same header again reverses the order.
    const TListMouseUp up = list.MouseUp(TMouseButton::Left, 2, 0, 50, 5, 50, 5);
    EXPECT_TRUE(up.resorted);
    EXPECT_TRUE(base.filter.sortBack);
    EXPECT_EQ(ColumnTexts(2), (std::vector<std::string>{"Cherry", "Banana", "Apple"}));
    EXPECT_EQ(list.CurrentRow(), 3);
    EXPECT_EQ(list.ShownRecordKey(0, list.CurrentRow()), "00001");
    EXPECT_EQ(followed, std::vector<int>{3});
    EXPECT_TRUE(list.CellPaint(2, 0, false).arrowUp);
    // The flag is raised only while the list is being shown again; it has to be down afterwards or
    // later refreshes of the information would be held back.
    EXPECT_FALSE(catalogue.NoInfoRefresh);

    // Another header sorts by it in the current (descending) direction.
    list.MouseUp(TMouseButton::Left, 4, 0, 50, 5, 50, 5);
    EXPECT_EQ(base.filter.sortCol, 2);
    EXPECT_TRUE(base.filter.sortBack);
    EXPECT_EQ(ColumnTexts(4), (std::vector<std::string>{"2005", "1999", "1970"}));
    EXPECT_EQ(list.CellText(2, list.CurrentRow()), "Apple");
    EXPECT_EQ(list.CellPaint(4, 0, false).arrowRoom, 17);
    EXPECT_EQ(list.CellPaint(2, 0, false).arrowRoom, 0);
}

// When the hook is set, sorting calls it in place of the list's own ShowBase, so the hook must
// show the base itself. Previous and new index are both 0 because the base does not change.
TEST_F(RecordListTest, HeaderClickShowsTheBaseThroughTheWindowsShowBase) {
    TBase& base = NamesBase({"b", "a"});
    list.ShowBase(0, -1, true);
    std::vector<std::string> calls;
    list.ShowBaseHook = [&](int b, int prev, bool first) {
        // Records the state of NoInfoRefresh at the moment of the call; checking it after the
        // click would be too late, as it is reset by then.
        calls.push_back(std::to_string(b) + " " + std::to_string(prev) + (first ? " first" : "") +
                        (catalogue.NoInfoRefresh ? " quiet" : ""));
        list.ShowBase(b, prev, first);
    };
    EXPECT_TRUE(list.SortByHeader(3));
    EXPECT_EQ(calls, std::vector<std::string>{"0 0 quiet"});
    EXPECT_EQ(base.filter.sortCol, 1);
}

// The direction belongs to the base's filter and not to the rows, so it flips even with nothing in
// view, ready for when the filter is lifted.
TEST_F(RecordListTest, HeaderClickOnAnEmptyListStillSorts) {
    TBase& base = NamesBase({"b", "a"});
    base.filter.values[0] = "none";
    list.ShowBase(0, -1, true);
    EXPECT_TRUE(list.MouseUp(TMouseButton::Left, 2, 0, 0, 0, 0, 0).resorted);
    EXPECT_TRUE(base.filter.sortBack);
    EXPECT_EQ(list.CurrentRow(), 1);
}

// Actions 0 to 6 map to commands, and 7, 9 and -1 to None. With no records in view, editing and
// filtering give None, while adding a record still works because it needs no current row.
TEST_F(RecordListTest, DoubleClickCommand) {
    struct TCase {
        int action;
        bool records;
        TDoubleClickCommand expected;
    };
    const TCase cases[] = {
        {0, true, TDoubleClickCommand::EditRecord}, {1, true, TDoubleClickCommand::Summary},
        {2, true, TDoubleClickCommand::AddRecord},  {3, true, TDoubleClickCommand::CloneRecord},
        {4, true, TDoubleClickCommand::Filter},     {5, true, TDoubleClickCommand::Lend},
        {6, true, TDoubleClickCommand::Return},     {7, true, TDoubleClickCommand::None},
        {0, false, TDoubleClickCommand::None},      {2, false, TDoubleClickCommand::AddRecord},
        {4, false, TDoubleClickCommand::None},      {9, true, TDoubleClickCommand::None},
        {-1, true, TDoubleClickCommand::None},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.action);
        catalogue.Bases.clear();
        TBase& base = NamesBase({"a"});
        if (!c.records) base.filter.values[0] = "none";
        setup.DoubleClickAction = c.action;
        list.ShowBase(0, -1, true);
        EXPECT_EQ(list.DoubleClickCommand(), c.expected);
    }
}

// ---- Fitting the columns ---------------------------------------------------------------------------------

TEST_F(RecordListTest, FitColumnsArithmetic) {
    // Widths 100, 50 and 50 add up to 200, the divisor in the sum below. One pixel per data column
    // is taken off the room, hence the 3 there and the 2 in the tests with two columns.
    AddBase({{ctName1, "A", 1, true, 100}, {ctName2, "B", 2, true, 50}, {ctText, "C", 3, true, 50}},
            {{{"a"}}});
    list.ShowBase(0, -1, true);
    // Room 500 - 6 - 18 - 28 - 3 = 445; each width * 0.985 * 445 / 200, cut.
    EXPECT_TRUE(list.FitColumns(false, 500));
    // 100 * 0.985 * 445 / 200 is 219.16 and 50 gives 109.58. Both are cut, not rounded, so the
    // columns can't add up to more than the room.
    EXPECT_EQ(list.ColumnWidth(2), 219);
    EXPECT_EQ(list.ColumnWidth(3), 109);
    EXPECT_EQ(list.ColumnWidth(4), 109);
    EXPECT_EQ(list.ColumnWidth(0), kMarkColWidth);
    EXPECT_EQ(list.LastFitWidth(), 500);
    // The same width again is no fit unless forced.
    EXPECT_FALSE(list.FitColumns(false, 500));
    EXPECT_EQ(list.ColumnWidth(2), 219);
    EXPECT_TRUE(list.FitColumns(true, 500));
    // The widths now add up to 437. The factor 0.985 * 445 / 437 is just above 1 and the cut
    // brings 219.66 back to 219, so repeated forced fits don't make the column creep.
    EXPECT_EQ(list.ColumnWidth(2), int(219 * 0.985 * 445 / 437));
    // Automatic fitting switched off: only the forced fit runs.
    setup.AutoSizeCols = false;
    // A refused fit must also leave LastFitWidth() alone, or a later automatic fit at 800 would be
    // taken for one already done.
    EXPECT_FALSE(list.FitColumns(false, 800));
    EXPECT_EQ(list.LastFitWidth(), 500);
    EXPECT_TRUE(list.FitColumns(true, 800));
    EXPECT_EQ(list.LastFitWidth(), 800);
}

// The fit to content with a font of 7 pixels a character: a header or value of n characters needs
// 7n + 5 (the text's indent and the cell's line), the sort column's header 17 more.
TEST_F(RecordListTest, FitToContentGivesEachColumnWhatItHoldsAndSharesTheRestWhenTooNarrow) {
    // Counts characters and not bytes, so the expected widths would also hold for texts outside
    // ASCII.
    auto width = [](std::string_view t) { return int(CodePointCount(t)) * 7; };
    auto need = [](int characters) { return characters * 7 + 5; };
    std::vector<TRec> recs;
    // Only row 2500 of 3000 is long, 33 characters. A fit that looked just at the first rows would
    // size the column for "Short".
    for (int r = 0; r < 3000; ++r)
        recs.push_back({{r == 2500 ? "A much longer first name far down" : "Short", "Title of the disc",
                         "12-03-2021", "x"}});
    AddBase({{ctName1, "Artist"}, {ctName2, "Title"}, {ctDate, "Bought"}, {ctText, "N"}}, recs);
    list.ShowBase(0, -1, true);
    // The columns were made with width 0, which is what marks a base as new even though the grid
    // shows them at a default width.
    EXPECT_TRUE(list.NoStoredWidths());

    struct TCase {
        const char* what;
        int listWidth;
        std::vector<int> widths;
    };
    // The four needs add up to 236 + 124 + 75 + 12 = 447. That fits the room of 944 and misses 444
    // by only 3, so the second case is just past the point where sharing starts.
    const TCase cases[] = {
        // Room 1000 - 56 = 944 for 236 + 124 + 75 + 12: each its need; the spread finds row 2500.
        {"everything fits", 1000, {need(33), need(17), need(10), need(1)}},
        // Room 444: values up to a date's width (75) stay whole; the names share the 207 left of
        // their longer parts (161 and 49), each up to twice the share s: the title whole, the first
        // name 75 + 158.
        {"too narrow", 500, {233, need(17), need(10), need(1)}},
        // Room 290: 53 left beyond the short parts, 26 for each name.
        {"far too narrow", 346, {101, 101, need(10), need(1)}},
        // Narrower than the fixed parts: no negative widths.
        {"no room", 40, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases run one after another on the same shown list, so a result must come from the
        // contents and the list width and not from the widths left by the case before.
        list.FitColumnsToContent(c.listWidth, width);
        EXPECT_EQ(list.LastFitWidth(), c.listWidth);
        for (size_t k = 0; k < c.widths.size(); ++k)
            EXPECT_NEAR(list.ColumnWidth(kFirstDataCol + int(k)), c.widths[k], 1) << "column " << k;
        EXPECT_EQ(list.ColumnWidth(kMarkCol), kMarkColWidth);
    }
    // The sort column's header makes room for the arrow.
    recs.assign(1, {{"a", "b", "c", "d"}});
    AddBase({{ctName1, "Artist"}, {ctName2, "Title"}, {ctDate, "Bought"}, {ctText, "N"}}, recs);
    list.ShowBase(1, 0, false);
    list.FitColumnsToContent(1000, width);
    // The list is sorted by its first column, so Artist needs 6 * 7 + 5 + 17 = 64 pixels, while
    // Title needs only 5 * 7 + 5 = 40.
    EXPECT_EQ(list.ColumnWidth(kFirstDataCol), need(6) + 17);
    EXPECT_EQ(list.ColumnWidth(kFirstDataCol + 1), need(5));

    // Once the base stores widths, it no longer counts as new.
    list.SaveColumnWidths(1);
    EXPECT_FALSE(list.NoStoredWidths());
}

// A base shown in the list for the first time (opened, or its tab chosen) brings the widths stored in
// its file, set for some other window: it is fitted even when the list kept its width. The same base
// shown again after a command keeps the widths on screen.
TEST_F(RecordListTest, ABaseNewToTheListIsFittedAtTheSameListWidth) {
    AddBase({{ctName1, "A", 1, true, 100}, {ctName2, "B", 2, true, 50}}, {{{"a"}}});
    AddBase({{ctName1, "A", 1, true, 30}, {ctName2, "B", 2, true, 90}}, {{{"b"}}});
    list.ShowBase(0, -1, true);
    EXPECT_TRUE(list.FitColumns(false, 500));
    const int fitted = list.ColumnWidth(2);
    // Moves the column away from the fitted width, so a fit that ran by mistake in the next step
    // would be noticed.
    list.SetColumnWidth(2, fitted + 40); // dragged by the user
    list.ShowBase(0, 0, false);
    EXPECT_FALSE(list.FitColumns(false, 500)) << "the same base again";
    EXPECT_EQ(list.ColumnWidth(2), fitted + 40);

    list.ShowBase(1, 0, false);
    ASSERT_EQ(list.ColumnWidth(2), 30) << "the widths stored in the base";
    EXPECT_TRUE(list.FitColumns(false, 500)) << "another base";
    // Room 500 - 6 - 18 - 28 - 2 = 446; 30 * 0.985 * 446 / 120, cut.
    EXPECT_EQ(list.ColumnWidth(2), int(30 * 0.985 * 446 / 120));
    // Being new to the list is used up by one fit. From then on the same list width again means
    // nothing to do.
    EXPECT_FALSE(list.FitColumns(false, 500));
}

// Stored widths of 0 everywhere: the columns share the list equally when the base is shown, even with
// automatic fitting off and at the width of the last fit.
TEST_F(RecordListTest, FitColumnsWithoutWidthsSharesTheListEqually) {
    AddBase({{ctName1, "A", 1, true, 0}, {ctText, "B", 2, true, 0}}, {{{"a"}}});
    list.ShowBase(0, -1, true);
    setup.AutoSizeCols = false;
    // ShowBase replaces a stored 0 by the default width, so the zeros are put back by hand to
    // reach the case of no widths at all.
    list.SetColumnWidth(2, 0);
    list.SetColumnWidth(3, 0);
    // Room 300 - 6 - 18 - 28 - 2 = 246; each 0.985 * 246 / 2, cut.
    EXPECT_TRUE(list.FitColumns(false, 300));
    // 0.985 * 246 / 2 is 121.155, cut to 121. Scaling in proportion would have to divide by a
    // width sum of 0 here, which is why equal sharing is a case of its own.
    EXPECT_EQ(list.ColumnWidth(2), 121);
    EXPECT_EQ(list.ColumnWidth(3), 121);
    list.SetColumnWidth(2, 0);
    list.SetColumnWidth(3, 0);
    EXPECT_TRUE(list.FitColumns(false, 300)) << "the same width as the last fit";
    EXPECT_EQ(list.ColumnWidth(2), 121);
    // Once it has widths, the setting and the width rule hold again.
    EXPECT_FALSE(list.FitColumns(false, 400));
    // A list narrower than its fixed columns gives no negative width.
    list.SetColumnWidth(2, 40);
    // The fixed parts exceed 20, so the room is negative and the result is held at 0.
    EXPECT_TRUE(list.FitColumns(true, 20));
    EXPECT_EQ(list.ColumnWidth(2), 0);
}

// The two actions count down independently. The fit scheduled before tick 1 runs on tick 4, the
// refresh scheduled after tick 2 runs on tick 6, and the timer may stop only when neither is
// waiting.
TEST(MicroCountdowns, EachActionRunsOnTheFourthTickAfterItsLastSchedule) {
    TMicroCountdowns timer;
    timer.ScheduleFit();
    for (int tick = 1; tick <= 3; ++tick) {
        const auto t = timer.Tick();
        EXPECT_FALSE(t.fitColumns) << tick;
        EXPECT_FALSE(t.stopTimer) << tick;
        // Scheduled between two ticks, so tick 3 is the first one that counts for it.
        if (tick == 2) timer.ScheduleInfoRefresh();
    }
    auto t = timer.Tick(); // the fourth tick
    EXPECT_TRUE(t.fitColumns);
    EXPECT_FALSE(t.refreshInfo);
    // The refresh is still waiting for tick 6; stopping the timer here would lose it.
    EXPECT_FALSE(t.stopTimer);
    t = timer.Tick();
    t = timer.Tick();
    EXPECT_TRUE(t.refreshInfo); // fourth tick after its schedule at tick 2
    // The tick that runs the last waiting action already asks to stop, and so does an idle tick
    // after it.
    EXPECT_TRUE(t.stopTimer);
    t = timer.Tick();
    EXPECT_TRUE(t.stopTimer);
    EXPECT_FALSE(t.fitColumns || t.refreshInfo);
}

// ---- Painting
// ----------------------------------------------------------------------------------------------

struct PaintedList : RecordListTest {
    TBase* base = nullptr;
    void SetUp() override {
        setup.TableBackGround = 0x101;
        setup.TableHeaderBackGround = 0x102;
        setup.TableHeaderFont = 0x103;
        setup.TableFont = 0x104;
        setup.TableSelectedBackGround = 0x105;
        setup.TableSelectedCellBackGround = 0x106;
        setup.TableSelectedFont = 0x107;
        setup.TableOwnerBackGround = 0x108;
        setup.TableOwnerFont = 0x109;
        setup.TableDebtorBackGround = 0x10A;
        setup.TableDebtorFont = 0x10B;
        // 100 days is beyond the limit for new records, so only the last record, entered today,
        // carries the new mark.
        const std::string old = std::to_string(DayNumber(kToday) - 100);
        base = &AddBase({{ctName1, "First"}, {ctText, "Note"}},
                        {{{"lent and owned", "a\tb"}, "3", "5", old},
                         {{"owned", ""}, "0", "5", old},
                         {{"default colours", ""}, "4", "9", old},
                         {{"plain new", ""}, "0", "0", std::to_string(DayNumber(kToday))}});
        base->contacts[3].debtBack = 0x301;
        base->contacts[3].debtFont = 0x302;
        base->contacts[5].ownerBack = 0x501;
        base->contacts[5].ownerFont = 0x502;
        // Contact 5 owns records 1 and 2 but has lent-to colours as well. An owned row must use
        // ownerBack, so 0x503 must not turn up there.
        base->contacts[5].debtBack = 0x503;
        // Contact 4 keeps -1: the general colours; contact 9 does not exist.
        list.ShowBase(0, -1, true);
    }
    // The pixel position is zero for a plain colour, and the value is zero for a skin pixel. The
    // comparison covers the whole structure, so the unused parts have to match too.
    static TPaintColour V(int32_t value) { return {TPaintColour::Source::Value, value, 0, 0}; }
    static TPaintColour Skin(int x, int y) { return {TPaintColour::Source::SkinPixel, 0, x, y}; }
};

// Record 1 is both lent to contact 3 and owned by contact 5, and contact 3's colours win. Record 3
// is lent to contact 4, who has no colours set, so the general lent colours apply and not those
// for owned records.
TEST_F(PaintedList, LendingWinsOverOwnership) {
    const TCellPaint p = list.CellPaint(2, 1, false);
    EXPECT_TRUE(p.paint);
    EXPECT_EQ(p.brush, V(0x301));
    EXPECT_EQ(p.font, 0x302);
    EXPECT_FALSE(p.bold);
    EXPECT_EQ(p.line, 0x102);
    EXPECT_EQ(p.text, "lent and owned");
    EXPECT_EQ(list.CellPaint(3, 1, false).text, "a b"); // control characters are blanked

    const TCellPaint owned = list.CellPaint(2, 2, false);
    EXPECT_EQ(owned.brush, V(0x501));
    EXPECT_EQ(owned.font, 0x502);

    const TCellPaint general = list.CellPaint(2, 3, false);
    EXPECT_EQ(general.brush, V(0x10A));
    EXPECT_EQ(general.font, 0x10B);

    const TCellPaint plain = list.CellPaint(2, 4, false);
    EXPECT_EQ(plain.brush, V(0x101));
    EXPECT_EQ(plain.font, 0x104);
}

// Icons are drawn in list order, so the later one lies on top: the owned icon at 71 comes first
// and the lent one at 46 covers it. The cell's background comes from the skin in the column where
// the top icon starts, at 147, its last row: 134 + 14 - 1.
TEST_F(PaintedList, StateIconsDrawTheLentOneLast) {
    const TCellPaint lent = list.CellPaint(kStateCol, 1, false);
    EXPECT_EQ(lent.brush, Skin(46, 147));
    EXPECT_EQ(lent.icons, (std::vector<TSkinIcon>{{71, 134, 24, 14}, {46, 134, 24, 14}}));
    EXPECT_TRUE(lent.text.empty());
    const TCellPaint fresh = list.CellPaint(kStateCol, 4, false);
    EXPECT_EQ(fresh.brush, Skin(96, 147));
    EXPECT_EQ(fresh.icons, (std::vector<TSkinIcon>{{96, 134, 24, 14}}));

    // An unmarked cell has no icon, which shows that the one found below comes from the mark.
    EXPECT_TRUE(list.CellPaint(kMarkCol, 1, false).icons.empty());
    list.SetMark(1, true);
    const TCellPaint mark = list.CellPaint(kMarkCol, 1, false);
    EXPECT_EQ(mark.brush, Skin(31, 147));
    EXPECT_EQ(mark.icons, (std::vector<TSkinIcon>{{31, 134, 14, 14}}));
}

TEST_F(PaintedList, SelectionHeaderAndFixedCells) {
    // Colours are 0x00BBGGRR; here real ones, since a selected row's text must contrast with the
    // selection.
    constexpr int32_t kNavy = 0x800000, kBlue = 0xC00000, kWhite = 0xFFFFFF;
    setup.TableSelectedBackGround = kNavy;
    setup.TableSelectedCellBackGround = kBlue;
    setup.TableSelectedFont = kWhite;
    // Column 3 is not the search column, so this cell shows the colour of the selected row. Column
    // 2 in the same row gets the colour of the selected cell.
    const TCellPaint selected = list.CellPaint(3, 4, true);
    EXPECT_EQ(selected.brush, V(kNavy));
    EXPECT_TRUE(selected.bold);
    EXPECT_EQ(selected.font, kWhite);
    const TCellPaint focus = list.CellPaint(2, 4, true); // searchCol is 2
    EXPECT_EQ(focus.brush, V(kBlue));
    // Selection also overrides the background of a lent row, although contact 3 has a colour of
    // its own.
    EXPECT_EQ(list.CellPaint(2, 1, true).brush, V(kBlue));

    const TCellPaint header = list.CellPaint(3, 0, false);
    EXPECT_EQ(header.brush, V(0x102));
    EXPECT_EQ(header.line, 0x103);
    EXPECT_EQ(header.font, 0x103);
    EXPECT_TRUE(header.bold);
    EXPECT_EQ(header.text, "Note");
    const TCellPaint state = list.CellPaint(kStateCol, 2, true); // fixed cells are never selected
    EXPECT_EQ(state.line, 0x103);

    // While the catalogue is closing, the list answers that nothing is to be painted, even for a
    // cell that was painted a moment ago.
    catalogue.Closing = true;
    EXPECT_FALSE(list.CellPaint(2, 1, false).paint);
}

// A lent or owned row keeps its own text colour when selected only where that colour can be read on
// the selection (contrast 4.5 : 1); otherwise the selected-text colour, and where even that cannot be
// read, black or white.
TEST_F(PaintedList, SelectedRowsKeepTheirTextReadable) {
    // The row under test is lent to contact 3, so its own text colour is debtFont. The four cases
    // walk the fallback order: own colour, selected-text colour, then black or white, whichever
    // suits the background.
    struct TCase {
        const char* what;
        int32_t selectionBack, selectedFont, debtFont;
        int32_t expected;
    };
    constexpr int32_t kNavy = 0x800000, kWhite = 0xFFFFFF, kDarkRed = 0x000080, kYellow = 0x00FFFF;
    const TCase cases[] = {
        {"dark red on navy gives way to the selected-text colour", kNavy, kWhite, kDarkRed, kWhite},
        {"yellow on navy can be read and stays", kNavy, kWhite, kYellow, kYellow},
        {"an unreadable selected-text colour gives way to white", kNavy, kNavy, kDarkRed, kWhite},
        {"on a pale selection black", 0xF0F0F0, 0xE0E0E0, kYellow, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        setup.TableSelectedBackGround = c.selectionBack;
        // Grid column 2 is the search column, so its selected cell uses this colour and not the
        // row's. Both are set alike to keep the case independent of that.
        setup.TableSelectedCellBackGround = c.selectionBack;
        setup.TableSelectedFont = c.selectedFont;
        base->contacts[3].debtFont = c.debtFont;
        const TCellPaint p = list.CellPaint(2, 1, true);
        EXPECT_EQ(p.font, c.expected);
        // Checks the rule itself next to the expected colour, so a case whose expected value is
        // unreadable would fail as well.
        EXPECT_GE(ContrastRatio(ResolveColor(p.font), ResolveColor(p.brush.value)), kMinimumContrast);
        EXPECT_EQ(list.CellPaint(2, 1, false).font, c.debtFont) << "an unselected row keeps its colours";
    }
    // The two ends of the scale: black on white is (1 + 0.05) / (0 + 0.05) = 21, and a colour on
    // itself is 1.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
}

// The first corner is the tip. Pointing down, it is at 14 with the base at 4; pointing up, the
// arrow is mirrored, and here it also lies one pixel further left and up, with the tip at 3 and
// the base at 13.
TEST(SortArrow, CornersByDirection) {
    EXPECT_EQ(SortArrowCorners(100, 0, false, 0), (std::vector<TArrowPoint>{{108, 14}, {113, 4}, {103, 4}}));
    EXPECT_EQ(SortArrowCorners(100, 0, true, 1), (std::vector<TArrowPoint>{{107, 3}, {112, 13}, {102, 13}}));
}

// A cut value ends in the ellipsis (3 bytes here), so 62 never shows as "6" nor 2006 as "20".
TEST(FitCellText, CutTextsEndInAnEllipsis) {
    // One pixel per byte lets the numbers be checked by hand. The cases fit a text room of the
    // cell width less 4 and less the second argument: 10 leaves 6 for "abcdef", 9 leaves 5, enough
    // for two letters and the 3-byte ellipsis.
    const auto width = [](std::string_view s) { return int(s.size()); }; // one pixel per byte
    const std::string e(kEllipsis);
    EXPECT_EQ(FitCellText("abcdef", 0, 10, width), "abcdef");
    EXPECT_EQ(FitCellText("abcdef", 0, 9, width), "ab" + e);
    EXPECT_EQ(FitCellText("abcdef", 2, 9, width), e);
    // The room is 1, too small even for the ellipsis, but it is returned all the same. The value
    // of 17 below, as wide as the sort arrow's room, makes the room negative with the same result.
    EXPECT_EQ(FitCellText("62", 0, 5, width), e) << "never a shorter number";
    EXPECT_EQ(FitCellText("abcdef", 17, 8, width), e);
    // Cyrillic letters are two bytes each: never cut in half.
    EXPECT_EQ(FitCellText("\xD0\x90\xD0\x91\xD0\x92", 0, 10, width), "\xD0\x90\xD0\x91\xD0\x92");
    // A room of 5 holds one letter of 2 bytes plus the ellipsis. With a room of 4 in the next case
    // not even one letter fits beside it, so only the ellipsis is left.
    EXPECT_EQ(FitCellText("\xD0\x90\xD0\x91\xD0\x92", 0, 9, width), "\xD0\x90" + e);
    EXPECT_EQ(FitCellText("\xD0\x90\xD0\x91\xD0\x92", 0, 8, width), e);
    // An empty text stays empty without any room, so blank cells don't show an ellipsis.
    EXPECT_EQ(FitCellText("", 0, 0, width), "");
}

} // namespace
