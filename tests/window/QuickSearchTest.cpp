/*
 * Feeds single keys to a TQuickSearch that works on a TRecordList and checks what comes back: the
 * result's flags, the current row, the collected text and whether the panel is visible. A test
 * with records first builds a base with Show, which hands it to the catalogue and shows it in the
 * list; the keys then go through Type. Text and panel state stay in the search from one key to the
 * next, so the order of the calls matters. The timer and the clicks are played by calling
 * TimerFired and ListClicked directly.
 */
#include "window/QuickSearch.h"

#include "list/RecordList.h"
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

struct QuickSearchTest : ::testing::Test {
    // The members are built in the order written: the catalogue needs the four above it, the list
    // needs the catalogue and the search needs the list.
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{QDate(2024, 3, 10)};
    TCatalogue catalogue{setup, ui, window, clock};
    TRecordList list{catalogue, setup, ui, clock};
    TQuickSearch search{list};

    static void SetUpTestSuite() { LoadLanguageFromBytes("FieldChecked=Yes\nFieldNonChecked=No\n"); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // A base whose first column holds the given names and whose second is a yes/no column.
    TBase& Show(const std::vector<std::string>& names, const std::vector<std::string>& seen = {}) {
        auto base = std::make_unique<TBase>();
        base->cols = 2;
        base->columns = {{ctName1, 0, 1, true, "Name"}, {ctBool, 0, 2, true, "Seen"}};
        base->filter.values.assign(2, "");
        for (size_t r = 0; r < names.size(); ++r) {
            // Slots that are not set below keep "0".
            std::vector<std::string> cells(12, "0");
            cells[rfKey] = RecordKey(int32_t(r + 1));
            cells[rfFirstColumn] = names[r];
            // seen may be shorter than names; the rows left over get "0", which the column shows
            // as "No".
            cells[rfFirstColumn + 1] = r < seen.size() ? seen[r] : "0";
            // The views point into cells, so cells must not change before Assign has read them.
            std::vector<std::string_view> views(cells.begin(), cells.end());
            TRow row;
            row.Assign(views);
            base->base.push_back(std::move(row));
        }
        catalogue.Bases.push_back(std::move(base));
        list.ShowBase(int(catalogue.Bases.size()) - 1, -1, true);
        // The local pointer was moved from and is null by now, so the reference comes from the
        // catalogue, which owns the base.
        return *catalogue.Bases.back();
    }

    TQuickSearchResult Type(char32_t key) { return search.QuickSearchKey(key, false); }
};

TEST_F(QuickSearchTest, EachKeySearchesAgainFromTheFirstRow) {
    Show({"alpha", "Bravo", "beta", "Boris", "bob"});
    const TQuickSearchResult b = Type(U'b');
    EXPECT_TRUE(b.rowFound);
    EXPECT_TRUE(b.restartTimer);
    EXPECT_TRUE(b.showPanel);
    // Rows count from 1, so "Bravo" is row 2. With "bo" the rows 2 and 3 no longer fit and row 4
    // is the first that does; "bob" then leaves row 5.
    EXPECT_EQ(list.CurrentRow(), 2);
    EXPECT_EQ(search.Text(), "b");
    EXPECT_TRUE(search.PanelVisible());
    Type(U'o');
    EXPECT_EQ(list.CurrentRow(), 4); // "Boris": case is ignored
    EXPECT_EQ(search.Text(), "bo");
    Type(U'b');
    EXPECT_EQ(list.CurrentRow(), 5);
    EXPECT_EQ(search.Text(), "bob");
}

TEST_F(QuickSearchTest, AKeyThatMatchesNothingIsDropped) {
    Show({"alpha", "bravo", "brown"});
    Type(U'b');
    Type(U'r');
    // "brz" fits no row, so the z is taken back: the text stays "br", the row stays 2 and the
    // panel stays open.
    const TQuickSearchResult z = Type(U'z');
    EXPECT_FALSE(z.rowFound);
    EXPECT_TRUE(z.showPanel);
    EXPECT_FALSE(z.hidePanel);
    EXPECT_EQ(list.CurrentRow(), 2);
    EXPECT_EQ(search.Text(), "br");
    EXPECT_TRUE(search.PanelVisible());
    // Typing on continues from the old text.
    Type(U'o');
    // Had the z been kept, the text would now be "brzow" and row 3 could not be found.
    Type(U'w');
    EXPECT_EQ(list.CurrentRow(), 3);
    EXPECT_EQ(search.Text(), "brow");
}

TEST_F(QuickSearchTest, Backspace) {
    Show({"alpha", "bravo", "brown"});
    Type(U'b');
    Type(U'r');
    Type(U'o');
    Type(U'w');
    ASSERT_EQ(list.CurrentRow(), 3);
    // Two or more characters: one is removed, the row stays, no search and no timer restart.
    const TQuickSearchResult back = Type(TQuickSearch::kBackspace);
    EXPECT_EQ(back, TQuickSearchResult{});
    EXPECT_EQ(search.Text(), "bro");
    EXPECT_EQ(list.CurrentRow(), 3);
    Type(TQuickSearch::kBackspace);
    Type(TQuickSearch::kBackspace);
    EXPECT_EQ(search.Text(), "b");
    // One character: the search ends.
    const TQuickSearchResult end = Type(TQuickSearch::kBackspace);
    EXPECT_TRUE(end.hidePanel);
    EXPECT_TRUE(end.stopTimer);
    EXPECT_EQ(search.Text(), "");
    EXPECT_FALSE(search.PanelVisible());
    // Ending the search clears the text and hides the panel but leaves the current row where the
    // search had put it.
    EXPECT_EQ(list.CurrentRow(), 3);
}

TEST_F(QuickSearchTest, KeysThatEndTheSearch) {
    // The first two names go on with '.' and '-' after the a. If these keys were taken as text,
    // "a." and "a-" would find a row; rowFound being false shows that they are not.
    Show({"a.b", "a-b", "abc"});
    const char32_t enders[] = {U'.', U'-', U'*', U'\r', 27, U'\u2013'};
    for (const char32_t key : enders) {
        SCOPED_TRACE(int(key));
        Type(U'a');
        // The panel must be open again in every round, otherwise the checks below could pass on
        // what the previous key left behind.
        ASSERT_TRUE(search.PanelVisible());
        const TQuickSearchResult r = Type(key);
        EXPECT_TRUE(r.hidePanel);
        EXPECT_TRUE(r.stopTimer);
        EXPECT_FALSE(r.rowFound);
        EXPECT_EQ(search.Text(), "");
        EXPECT_FALSE(search.PanelVisible());
    }
}

TEST_F(QuickSearchTest, AcceptedKeys) {
    const char32_t accepted[] = {8, U' ', U'0', U'9', U'A', U'z', U'Ж', U'ё', U'Ё', U'é', U'ß', U'Ω', U'中'};
    for (const char32_t key : accepted) EXPECT_TRUE(TQuickSearch::AcceptedKey(key)) << int(key);
    // The plain space is accepted but the no-break space U+00A0 is not, and the digits 0 and 9 are
    // but the Arabic-Indic digit U+0663 is not. 0x110000 is one past the last Unicode code point.
    const char32_t rejected[] = {0,    7,    9,         13,        U'.',      U',',
                                 U'!', U'_', U'\u00A0', U'\u2013', U'\u0663', 0x110000};
    for (const char32_t key : rejected) EXPECT_FALSE(TQuickSearch::AcceptedKey(key)) << int(key);
}

TEST_F(QuickSearchTest, CyrillicLettersCompareWithoutCase) {
    // Ё and ё lie outside the unbroken range from А to я, at U+0401 and U+0451, so folding that
    // range alone would miss row 2.
    Show({"Абрикос", "Ёлка", "ёжик", "Яблоко"});
    Type(U'ё');
    EXPECT_EQ(list.CurrentRow(), 2);
    Type(U'Ж');
    EXPECT_EQ(list.CurrentRow(), 3);
    EXPECT_EQ(search.Text(), "ёЖ");
    Type(U'я');
    EXPECT_EQ(list.CurrentRow(), 3); // "ёЖя" matches nothing
    // The unmatched я was already dropped, so the key removes the Ж. That is one character but two
    // bytes in UTF-8: four bytes become two.
    Type(TQuickSearch::kBackspace);
    EXPECT_EQ(search.Text(), "ё");
}

TEST_F(QuickSearchTest, SearchesTheDisplayTextsOfTheFocusColumn) {
    TBase& base = Show({"alpha", "beta", "gamma"}, {"0", "1", "0"});
    // List column 3 is the yes/no column; the names are in column 2.
    base.searchCol = 3;
    Type(U'y');
    EXPECT_EQ(list.CurrentRow(), 2); // "Yes", not the stored "1"
    // Without ending the search here the next key would make "yn", which fits no row, and the
    // current row would stay 2.
    search.TimerFired();
    Type(U'n');
    EXPECT_EQ(list.CurrentRow(), 1);
}

TEST_F(QuickSearchTest, TimerAndClicksEndTheSearchButNotTheSearchsOwnMove) {
    Show({"alpha", "beta"});
    std::vector<std::string> events;
    search.PanelShown = [&] { events.push_back(search.PanelVisible() ? "panel" : "hidden"); };
    // The view follows the row and reports it as a click of the list, as the grid does.
    list.CurrentRowChanged = [&](int row) {
        events.push_back("row " + std::to_string(row) + (search.SearchBusy() ? " busy" : ""));
        search.ListClicked();
    };
    Type(U'b');
    // The panel is announced before the row moves. The move calls ListClicked while SearchBusy is
    // true, and the text "b" checked below shows that this call did not end the search.
    EXPECT_EQ(events, (std::vector<std::string>{"panel", "row 2 busy"}));
    EXPECT_TRUE(search.PanelVisible());
    EXPECT_FALSE(search.SearchBusy());
    EXPECT_EQ(search.Text(), "b");

    // The same call made after the key has been handled does end the search.
    const TQuickSearchResult click = search.ListClicked();
    EXPECT_TRUE(click.hidePanel);
    EXPECT_EQ(search.Text(), "");

    Type(U'a');
    const TQuickSearchResult timer = search.TimerFired();
    EXPECT_TRUE(timer.hidePanel);
    EXPECT_TRUE(timer.stopTimer);
    EXPECT_FALSE(search.PanelVisible());
}

TEST_F(QuickSearchTest, ANewSearchColumnIsUsedByTheNextSearch) {
    TBase& base = Show({"alpha", "beta"}, {"1", "0"});
    Type(U'b');
    ASSERT_EQ(list.CurrentRow(), 2);
    // A click on a cell of another column ends the search and moves the focus column.
    list.MouseUp(TMouseButton::Left, 3, 2, 10, 10, 10, 10);
    search.ListClicked();
    EXPECT_EQ(base.searchCol, 3);
    EXPECT_EQ(search.Text(), "");
    // Neither name starts with y, so reaching row 1 shows that the search now reads "Yes" in
    // column 3.
    Type(U'y');
    EXPECT_EQ(list.CurrentRow(), 1);
}

TEST_F(QuickSearchTest, WithoutABaseEveryKeyIsAReset) {
    // Show was not called, so there is no base to search, and even a key that AcceptedKey takes
    // only resets.
    const TQuickSearchResult r = Type(U'a');
    EXPECT_TRUE(r.hidePanel);
    EXPECT_FALSE(r.showPanel);
    EXPECT_EQ(search.Text(), "");
}

TEST_F(QuickSearchTest, AnEmptyListFindsNothing) {
    TBase& base = Show({"alpha"});
    // No name fits this filter. It is set directly in the base, so viewValid is cleared as well
    // before the list is shown again.
    base.filter.values[0] = "none";
    base.viewValid = false;
    list.ShowBase(0, 0, false);
    const TQuickSearchResult r = Type(U'a');
    EXPECT_FALSE(r.rowFound);
    EXPECT_TRUE(r.showPanel);
    // The first key is dropped like one that fits no row, which leaves an empty text while the
    // panel is still to be shown.
    EXPECT_EQ(search.Text(), "");
}

} // namespace
