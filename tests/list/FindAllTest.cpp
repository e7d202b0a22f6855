#include "list/FindAll.h"

#include "SmallBase.h"
#include "texts/LanguageTexts.h"
#include "window/StatusLine.h"

using namespace orvisto;
using namespace orvisto::test;

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The small base with a fourth record whose description has a line beyond its count, and a Cyrillic
// title to fold.
std::string FindBaseText() {
    std::string text = SmallBaseText();
    text = ReplaceAll(text, "LastID=00003", "LastID=00004");
    text +=
        "[00004]\r\nEnt=45103\r\nHoz=0\r\nGiv=0\r\nGdt=0\r\nImgs=0\r\nCol0=Ёлка\r\n"
        "Col1=Зимняя ночь\r\nCol2=0\r\nCol3=0\r\nCol4=\r\nCol5=\r\nCol6=1971\r\nCol7=\r\n"
        "Col8=\r\nCol9=0\r\nCol10=5\r\nLine1=Пластинка отца\r\nline2 = Second line\r\nLine3=hidden beyond\r\n"
        "Lines=2\r\n\r\n";
    return text;
}

struct FindAllTest : TSmallBaseTest {
    void SetUp() override {
        TSmallBaseTest::SetUp();
        LoadLanguageFromBytes("FieldChecked=Yes\nFieldNonChecked=No\nMessageBaseState=shown: %SHOW%\n"
                              "FindBarHits=found:\n");
    }
    void TearDown() override {
        LoadLanguageFromBytes("");
        TSmallBaseTest::TearDown();
    }
    std::vector<std::string> Keys(const TBase& base, const std::vector<int>& records) {
        std::vector<std::string> keys;
        for (const int r : records) keys.emplace_back(base.base[size_t(r)][rfKey]);
        return keys;
    }
    std::vector<std::string> ShownKeys(int b = 0) { return Keys(Base(b), Base(b).shown); }
};

TEST_F(FindAllTest, FindsTheTextInAnyShownColumnAsDisplayedAndInTheDescription) {
    const int b = Open(FindBaseText());
    ASSERT_EQ(b, 0);
    struct TCase {
        const char* text;
        std::vector<std::string> keys;
    };
    const TCase cases[] = {
        {"", {"00001", "00002", "00003", "00004"}},
        {"harbour", {"00001"}},              // a name, case folded
        {"LANTERN", {"00001"}},              // the second name
        {"jazz", {"00001"}},                 // a single choice by its entry's text
        {"rare", {"00001"}},                 // one of several choices
        {"ck, ra", {}},                      // entries are searched one by one, not across ", "
        {"1 cd-r", {"00002"}},               // the carrier as shown: count and kind
        {"0:58", {"00001"}},                 // the time as shown, without its leading zero
        {"yes", {"00001"}},                  // a yes/no column by its word
        {"first LINE", {"00001"}},           // the description
        {"second line", {"00004"}},          // a description key spelled in another case, with blanks
        {"hidden beyond", {}},               // a line past the record's count is not part of it
        {"ёлка", {"00004"}},                 // Cyrillic folded
        {"ЗИМНЯЯ", {"00004"}},               //
        {"отца", {"00004"}},                 // a Cyrillic description
        {"20", {"00001", "00002", "00003"}}, // years, dates
        {"no such text", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Keys(Base(), FindAll(Base(), Base().shown, c.text, "Yes", "No")), c.keys);
    }
}

TEST_F(FindAllTest, HiddenColumnsAreNotSearchedAndSortedRowsStillFindTheirDescriptions) {
    Open(FindBaseText());
    TBase& base = Base();
    base.columns[1].show = false; // the title
    EXPECT_TRUE(FindAll(base, base.shown, "lantern", "Yes", "No").empty());
    // Sorted by year descending, the rows lie in another order than their sections.
    base.filter.sortCol = 6;
    base.filter.sortBack = true;
    SortBase(base, setup, ui);
    list.ShowBase(0, 0, false);
    EXPECT_EQ(ShownKeys(), (std::vector<std::string>{"00003", "00002", "00001", "00004"}));
    EXPECT_EQ(Keys(base, FindAll(base, base.shown, "line", "Yes", "No")),
              (std::vector<std::string>{"00001", "00004"}));
}

TEST_F(FindAllTest, TheSearchCombinesWithTheFilterAndClearingShowsEverything) {
    const int b = Open(FindBaseText());
    TListWindow window(catalogue, list, setup, ui);
    TBase& base = Base();
    base.filter.values[1] = "*o*"; // the titles "Two Chairs" and "Afterglow"
    base.viewValid = false;
    list.ShowBase(b, b, false);
    EXPECT_EQ(ShownKeys(), (std::vector<std::string>{"00002", "00003"}));
    EXPECT_TRUE(FilterOrFindActive(base, setup));

    list.SetCurrentRow(2);             // 00003
    FindCommand(list, window, b, "o"); // "Two Chairs", "Afterglow"
    EXPECT_EQ(ShownKeys(), (std::vector<std::string>{"00002", "00003"}));
    EXPECT_EQ(list.CurrentRow(), 2) << "the current record stays current when it is a hit";
    FindCommand(list, window, b, "chairs");
    EXPECT_EQ(ShownKeys(), (std::vector<std::string>{"00002"}));
    EXPECT_EQ(list.CurrentRow(), 1);
    EXPECT_EQ(UpdateStatusLine(list, [](std::string_view t) { return int(t.size()); }).counts.text,
              " shown: 1   found: 1");
    FindCommand(list, window, b, "harbour"); // filtered out by the year
    EXPECT_TRUE(ShownKeys().empty());

    // A refilter after a command keeps the search.
    base.viewValid = false;
    list.ShowBase(b, b, false);
    EXPECT_TRUE(ShownKeys().empty());

    ClearFilterAndFind(list, window, b);
    EXPECT_EQ(ShownKeys(), (std::vector<std::string>{"00001", "00002", "00003", "00004"}));
    EXPECT_FALSE(FilterOrFindActive(base, setup));
    EXPECT_EQ(base.filter.values[6], "");
    EXPECT_EQ(UpdateStatusLine(list, [](std::string_view t) { return int(t.size()); }).counts.text,
              " shown: 4");
}

TEST_F(FindAllTest, NextAndPreviousHitWrapRound) {
    struct TCase {
        int row, last;
        bool forward;
        int expected;
    };
    const TCase cases[] = {{1, 3, true, 2}, {3, 3, true, 1}, {1, 3, false, 3}, {2, 3, false, 1},
                           {1, 1, true, 1}, {1, 0, true, 1}, {9, 3, false, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.forward ? " forward" : " back"));
        EXPECT_EQ(NextFindRow(c.row, c.last, c.forward), c.expected);
    }
    const int b = Open(FindBaseText());
    TListWindow window(catalogue, list, setup, ui);
    FindCommand(list, window, b, "line");
    ASSERT_EQ(list.RowCount(), 3);
    list.SetCurrentRow(1);
    FindNextCommand(list, true);
    EXPECT_EQ(list.CurrentRow(), 2);
    FindNextCommand(list, true);
    EXPECT_EQ(list.CurrentRow(), 1);
    FindNextCommand(list, false);
    EXPECT_EQ(list.CurrentRow(), 2);
}

} // namespace
