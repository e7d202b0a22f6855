/*
 * Checks the texts and widths of the two status bar panels and the hints shown while the pointer
 * moves over the list. UpdateStatusLine builds both panels from the list's current state,
 * FitStatusLine then shortens a finished line to the room there is, and TRowHints decides from the
 * pointer's position and cell whether a hint is shown, hidden or left alone. Text is measured by a
 * function the caller passes in, so the expected pixels can be worked out from string lengths. The
 * messages come from the templates in kLanguage. A filter changed after Show needs viewValid
 * cleared and ShowBase called again before anything is read.
 */
#include "window/StatusLine.h"

#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "platform/TextUtils.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

using namespace orvisto;

namespace {

// The fixed clock and the records' entry dates both start from this day, so the ages of the
// records do not depend on when the tests run.
const QDate kToday(2024, 3, 10);

// The markers are written in mixed case on purpose of the tests: %all% must be found as %ALL%. The
// second %ALL% in MessageBaseState stays in the finished text, since one occurrence of a marker is
// replaced.
const char kLanguage[] = "MessageStatePresent=Here\n"
                         "MessageStateDebt=Lent to %User% on %Date%\n"
                         "MessageStateOwner=Owned by %User%\n"
                         "MessageStateNew=New since %Date%\n"
                         "MessageBaseState=All %all%, shown %SHOW%, lent %DEBT%, again %ALL%\n"
                         "FieldChecked=Yes\n"
                         "FieldNonChecked=No\n";

// One pixel per byte: widths are easy to follow.
int Width(std::string_view s) {
    // Bytes, not characters: a "…" in UTF-8 counts as three.
    return int(s.size());
}

struct StatusLineTest : ::testing::Test {
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{kToday};
    TCatalogue catalogue{setup, ui, window, clock};
    TRecordList list{catalogue, setup, ui, clock};
    // Points into the catalogue, which owns the base. It is null before Show and must not be used
    // between clearing Bases and the next Show.
    TBase* base = nullptr;
    int lentDay = DayNumber(QDate(2024, 2, 5));

    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // The defaults describe a record that is neither lent nor owned by a contact and is too old to
    // count as new. Tests name just the leading fields they need.
    struct TRec {
        std::string first{}, note{};
        std::string debtor = "0", owner = "0";
        int enteredDaysAgo = 100;
    };

    void Show(const std::vector<TRec>& recs) {
        auto b = std::make_unique<TBase>();
        b->cols = 2;
        b->columns = {{ctName1, 0, 1, true, "Title"}, {ctText, 0, 2, true, "Note"}};
        b->filter.values.assign(2, "");
        // A contact's number is its index here, so 2 and 4 have names, 1 and 3 are empty and 9
        // does not exist.
        b->contacts.resize(5);
        b->contacts[2].name = "Bob";
        b->contacts[4].name = "Dana";
        for (size_t r = 0; r < recs.size(); ++r) {
            std::vector<std::string> cells(12, "0");
            cells[rfKey] = RecordKey(int32_t(r + 1));
            // With 3 days ago the record gets the day number of 7 March 2024.
            cells[rfEntered] = std::to_string(DayNumber(kToday) - recs[r].enteredDaysAgo);
            cells[rfOwner] = recs[r].owner;
            cells[rfDebtor] = recs[r].debtor;
            // The lending date is filled in even when the debtor is "0"; the expected texts show
            // that it is then not mentioned.
            cells[rfGivenDate] = std::to_string(lentDay);
            cells[rfFirstColumn] = recs[r].first;
            cells[rfFirstColumn + 1] = recs[r].note;
            std::vector<std::string_view> views(cells.begin(), cells.end());
            TRow row;
            row.Assign(views);
            b->base.push_back(std::move(row));
        }
        catalogue.Bases.push_back(std::move(b));
        base = catalogue.Bases.back().get();
        // Index 0 is the new base only if the catalogue was empty, so a test that calls Show in a
        // loop clears Bases first.
        list.ShowBase(0, -1, true);
    }
};

TEST_F(StatusLineTest, DatesAreWrittenDayWithoutLeadingZero) {
    EXPECT_EQ(StatusDateText(DayNumber(QDate(2024, 2, 5))), "5-02-2024");
    EXPECT_EQ(StatusDateText(DayNumber(QDate(1999, 12, 31))), "31-12-1999");
    // Day numbers count from 30 December 1899. The month keeps two digits while the day does not.
    EXPECT_EQ(StatusDateText(0), "30-12-1899");
}

TEST_F(StatusLineTest, ReplaceFirstMarker) {
    EXPECT_EQ(ReplaceFirstMarker("a %all% b %ALL%", "%ALL%", "7"), "a 7 b %ALL%");
    EXPECT_EQ(ReplaceFirstMarker("без маркера", "%ALL%", "7"), "без маркера");
    // The bytes of the Cyrillic text before the marker must come through unchanged, and the marker
    // is found in any mix of cases.
    EXPECT_EQ(ReplaceFirstMarker("Всего %aLl%", "%ALL%", "12"), "Всего 12");
    EXPECT_EQ(ReplaceFirstMarker("%AL", "%ALL%", "1"), "%AL");
}

TEST_F(StatusLineTest, FirstPanelTellsTheRecordsState) {
    struct TCase {
        const char* what;
        TRec rec;
        std::string expected;
    };
    // The state text starts with a space. Contact 9 lies beyond the five contacts, so its name is
    // empty and two spaces remain between "to" and "on".
    const TCase cases[] = {
        {"present", {"a", "", "0", "0"}, " Here"},
        {"lent to 4 and owned by 2", {"a", "", "4", "2"}, " Lent to Dana on 5-02-2024 Owned by Bob"},
        {"owned only", {"a", "", "0", "2"}, " Here Owned by Bob"},
        {"lent to a number that is no contact", {"a", "", "9", "0"}, " Lent to  on 5-02-2024"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        catalogue.Bases.clear();
        Show({c.rec});
        const TStatusLine line = UpdateStatusLine(list, Width);
        EXPECT_EQ(line.state.text, c.expected);
        // The text with both lender and owner is 39 wide and gives 55; the other three stay below
        // 34 and give 50. At exactly 34 both rules give 50, so the width does not jump.
        EXPECT_EQ(line.state.width, c.expected.size() >= 34 ? int(c.expected.size()) + 16 : 50);
    }
}

TEST_F(StatusLineTest, PanelWidths) {
    Show({{"a"}});
    // " Here" is 5 pixels wide: below 34 the panel keeps 50.
    EXPECT_EQ(UpdateStatusLine(list, Width).state.width, 50);
    // From 34 pixels on the first panel is 16 wider than its text; the second always is.
    const auto wide = [](std::string_view s) { return s.empty() ? 0 : 34; };
    EXPECT_EQ(UpdateStatusLine(list, wide).state.width, 50);
    const auto wider = [](std::string_view s) { return s.empty() ? 0 : 35; };
    EXPECT_EQ(UpdateStatusLine(list, wider).state.width, 51);
    EXPECT_EQ(UpdateStatusLine(list, wider).counts.width, 51);
    // The second panel has no lower limit of 50: 20 + 16 gives 36.
    const auto narrow = [](std::string_view s) { return s.empty() ? 0 : 20; };
    EXPECT_EQ(UpdateStatusLine(list, narrow).state.width, 50);
    EXPECT_EQ(UpdateStatusLine(list, narrow).counts.width, 36);
}

// At the window's width the two panels never overlap: the state panel gives up room first, a text
// that no longer fits ends in "…" and the panel's hint keeps the whole text.
TEST_F(StatusLineTest, PanelsShareANarrowStatusBar) {
    // Unshortened, the panels need 39 + 16 = 55 and 36 + 16 = 52, together 107.
    Show({{"a", "", "4", "2"}});
    const TStatusLine whole = UpdateStatusLine(list, Width);
    const std::string state = whole.state.text;   // " Lent to Dana on 5-02-2024 Owned by Bob", 39
    const std::string counts = whole.counts.text; // " All 1, shown 1, lent 1, again %ALL%", 36
    const std::string e(kEllipsis);
    struct TCase {
        int available;
        int stateWidth, countsWidth;
        bool stateCut, countsCut;
    };
    // At 100 there are 7 pixels too few: the state panel gives 5 and stops at 50, the counts panel
    // gives the other 2. At 90 the state panel again stops at 50 and the counts panel is left with
    // 40.
    const TCase cases[] = {
        {200, 55, 52, false, false}, // both fit
        {107, 55, 52, false, false}, // exactly
        {100, 50, 50, true, true},   // the state panel down to 50, then the counts panel
        {90, 50, 40, true, true},    {0, 55, 52, false, false}, // a bar not laid out yet: nothing to fit
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.available);
        // FitStatusLine changes the line it is given, so each case starts from a fresh copy of the
        // whole one.
        TStatusLine line = whole;
        FitStatusLine(line, c.available, Width);
        EXPECT_EQ(line.state.width, c.stateWidth);
        EXPECT_EQ(line.counts.width, c.countsWidth);
        // A panel's text has its width less 16 to fit into. The check lets the text run over by
        // one byte less than the ellipsis has: at 50 the room is 34 and, with the three bytes of
        // "…", 36 still passes.
        EXPECT_LE(Width(line.state.text), line.state.width - 16 + int(e.size()) - 1);
        EXPECT_EQ(line.state.hint, c.stateCut ? state : "");
        EXPECT_EQ(line.counts.hint, c.countsCut ? counts : "");
        if (c.stateCut) {
            EXPECT_EQ(line.state.text.substr(line.state.text.size() - e.size()), e);
        } else {
            EXPECT_EQ(line.state.text, state);
        }
        // A bar of width 0 is left out because the panels keep their full 107 there.
        if (c.available > 0) {
            EXPECT_LE(line.state.width + line.counts.width, c.available);
        }
    }
}

TEST_F(StatusLineTest, SecondPanelCountsWithMarkersInAnyCaseOnce) {
    Show({{"alpha", "", "4"}, {"beta", "", "2"}, {"gamma"}});
    // The second letter must be e, which leaves "beta" alone. "alpha" is lent too but filtered
    // out, so the lent count is 1: it covers the shown records, while the first number covers the
    // whole base.
    base->filter.values[0] = "?e*";
    base->viewValid = false;
    list.ShowBase(0, 0, false);
    const TStatusLine line = UpdateStatusLine(list, Width);
    EXPECT_EQ(line.counts.text, " All 3, shown 1, lent 1, again %ALL%");
    EXPECT_EQ(line.counts.width, int(line.counts.text.size()) + 16);
}

TEST_F(StatusLineTest, EmptyListHasAnEmptyFirstPanel) {
    Show({{"alpha", "", "4"}});
    base->filter.values[0] = "zzz";
    base->viewValid = false;
    list.ShowBase(0, 0, false);
    const TStatusLine line = UpdateStatusLine(list, Width);
    // With no current record the text and the hint are empty, but the panel keeps its least width
    // of 50.
    EXPECT_EQ(line.state, (TStatusPanel{"", 50, ""}));
    EXPECT_EQ(line.counts.text, " All 1, shown 0, lent 0, again %ALL%");
}

TEST_F(StatusLineTest, StateHints) {
    struct TCase {
        const char* what;
        TRec rec;
        std::string expected;
    };
    // The hint has one line for each part, divided by \r, without the leading space of the panel.
    // A record entered 0 or 3 days ago is announced as new, one entered 100 days ago is not.
    const TCase cases[] = {
        {"present", {"a"}, "Here"},
        {"new and present", {"a", "", "0", "0", 0}, "New since 10-03-2024\rHere"},
        {"new, lent and owned",
         {"a", "", "4", "2", 3},
         "New since 7-03-2024\rLent to Dana on 5-02-2024\rOwned by Bob"},
        {"owned only", {"a", "", "0", "2"}, "Here\rOwned by Bob"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        catalogue.Bases.clear();
        Show({c.rec});
        EXPECT_EQ(StateHint(list, 1), c.expected);
    }
}

struct HintsTest : StatusLineTest {
    TRowHints hints;
    // Row 1 is lent to contact 4 and has a title 24 wide; row 2 is not lent and has an empty note.
    void SetUp() override { Show({{"A title of length 24 ...", "short", "4"}, {"b", ""}}); }
    // Cell (c, r) at a position of its own, so every call counts as a move.
    TRowHints::TAction Move(int c, int r, int showHints) {
        ++x;
        return hints.MouseMove(list, x, 0, c, r, showHints, Width);
    }
    int x = 0;
};

TEST_F(HintsTest, ByShowHintsSetting) {
    list.SetColumnWidth(2, 20); // narrower than the title, wider than "short"
    struct TCase {
        const char* what;
        int c, r, showHints;
        TRowHints::TKind kind;
        std::string text;
    };
    // Column 0 holds the marks, column 1 the state icons, and the data starts at column 2; row 0
    // is the header. The title of 24 does not fit into 20 and is shown in full, "short" fits and
    // hides the hint. The header "Title" is 5 wide and fits as well, so it gives Hide even with
    // summaries on.
    const TCase cases[] = {
        {"no hints over data", 2, 1, 0, TRowHints::TKind::Unchanged, ""},
        {"the state icons still explain themselves", 1, 1, 0, TRowHints::TKind::Show,
         "Lent to Dana on 5-02-2024"},
        {"the mark column explains the state too", 0, 2, 0, TRowHints::TKind::Show, "Here"},
        {"cut-off cell", 2, 1, 1, TRowHints::TKind::Show, "A title of length 24 ..."},
        {"cell that fits", 3, 1, 1, TRowHints::TKind::Hide, ""},
        {"record summary", 3, 1, 2, TRowHints::TKind::Show, "Title: A title of length 24 ...\rNote: short"},
        {"summary skips empty cells", 2, 2, 2, TRowHints::TKind::Show, "Title: b"},
        {"cut-off header with summaries on", 2, 0, 2, TRowHints::TKind::Hide, ""},
        {"top-left corner", 1, 0, 2, TRowHints::TKind::Unchanged, ""},
        {"outside the cells", -1, -1, 2, TRowHints::TKind::Unchanged, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TRowHints::TAction a = Move(c.c, c.r, c.showHints);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.text, c.text);
    }
}

TEST_F(HintsTest, CutOffHeaderShowsItsFullText) {
    // "Note" is 4 wide and no longer fits into 3.
    list.SetColumnWidth(3, 3);
    EXPECT_EQ(Move(3, 0, 2).text, "Note");
    EXPECT_EQ(Move(3, 0, 1).text, "Note");
    EXPECT_EQ(Move(3, 0, 0).kind, TRowHints::TKind::Unchanged);
}

TEST_F(HintsTest, OnlyAMovedPointerCounts) {
    EXPECT_EQ(hints.MouseMove(list, 5, 5, 1, 1, 1, Width).kind, TRowHints::TKind::Show);
    // The row differs from the call before but the position is the same, so nothing changes. The
    // next call moves y by one and is answered.
    EXPECT_EQ(hints.MouseMove(list, 5, 5, 1, 2, 1, Width).kind, TRowHints::TKind::Unchanged);
    EXPECT_EQ(hints.MouseMove(list, 5, 6, 1, 2, 1, Width).text, "Here");
    // Reset forgets the last position, so the same point counts as a move again.
    hints.Reset();
    EXPECT_EQ(hints.MouseMove(list, 5, 6, 1, 2, 1, Width).kind, TRowHints::TKind::Show);
}

TEST_F(HintsTest, NoHintsOverAnEmptyList) {
    base->filter.values[0] = "zzz";
    base->viewValid = false;
    list.ShowBase(0, 0, false);
    // In the other tests this cell explains the record's state; here the filter has left no record
    // in row 1.
    EXPECT_EQ(Move(1, 1, 2).kind, TRowHints::TKind::Unchanged);
}

} // namespace
