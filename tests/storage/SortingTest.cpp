#include "storage/Sorting.h"

#include "platform/ScriptedUserInterface.h"
#include "platform/TextUtils.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <algorithm>
#include <numeric>
#include <random>

using namespace orvisto;

namespace {

// ---- Building bases in memory ----------------------------------------------------------------------

const std::vector<std::vector<std::string>> kDictionaries = {
    {"Genres", "Rock", "Jazz", "", "Blues"},
    {"Labels", "Zeta", "alpha", "Zeta"},
};

// One row in the making: the column texts and who holds the record. A debtor of "0" means it is
// not lent, and so does a text that is not a number.
struct TTestRecord {
    std::vector<std::string> values; // one per column
    std::string debtor = "0";
};

// A base with the given column types; record r gets the key RecordKey(r + 1), which tells a row's
// place before the sort.
void FillBase(TBase& base, const std::vector<int32_t>& types, const std::vector<TTestRecord>& records) {
    base.cols = int32_t(types.size());
    base.columns.clear();
    for (const int32_t t : types) base.columns.push_back({t, 0, 0, true, "c"});
    // Element 0 of each dictionary is its name, so choice 1 is the first entry: "Rock" in the
    // first dictionary and "Zeta" in the second.
    base.dictionaries = kDictionaries;
    base.dicts = int32_t(kDictionaries.size());
    base.base.clear();
    for (size_t r = 0; r < records.size(); ++r) {
        // A row is the fixed slots followed by one slot per column; the first column sits in slot
        // 10, the literal used in many tests below.
        std::vector<std::string> cells(types.size() + size_t(rfFirstColumn));
        cells[rfKey] = RecordKey(int32_t(r + 1));
        cells[rfEntered] = "45000";
        cells[rfOwner] = "0";
        cells[rfDebtor] = records[r].debtor;
        cells[rfGivenDate] = "0";
        cells[rfLines] = cells[rfImages] = "0";
        // at() throws when a record has fewer values than there are column types; surplus values
        // are ignored.
        for (size_t c = 0; c < types.size(); ++c) cells[size_t(rfFirstColumn) + c] = records[r].values.at(c);
        std::vector<std::string_view> views(cells.begin(), cells.end());
        TRow row;
        row.Assign(views);
        base.base.push_back(std::move(row));
    }
    // Set to true so that a test can see SortBase clear it.
    base.viewValid = true;
}

// `slot` counts from the start of the row, not from the first column, so Column(base, 10) lists
// the first names.
std::vector<std::string> Column(const TBase& base, size_t slot) {
    std::vector<std::string> out;
    for (const TRow& row : base.base) out.push_back(row.Text(slot));
    return out;
}

// The row's place before the sort, counted from 1, read back from the key FillBase gave it.
int Original(const TRow& row) {
    return ParseInteger(row[rfKey]).value_or(0);
}

// Reads like a permutation: {2, 1} means the second record now comes first.
std::vector<int> Originals(const TBase& base) {
    std::vector<int> out;
    for (const TRow& row : base.base) out.push_back(Original(row));
    return out;
}

// The comparison of two rows exactly as the exchange sort decides it: 1 means row i belongs after row j.
int ExchangeH(const TBase& base, bool debtFirst, const TRow& ri, const TRow& rj, TDictionaryCache& cache) {
    // Lending is decided before the direction comes into play, so lent rows lead in a backward
    // sort too. When both rows are lent or neither is, the columns decide.
    if (debtFirst) {
        const int li = ParseInteger(ri[rfDebtor]).value_or(0), lj = ParseInteger(rj[rfDebtor]).value_or(0);
        if (li == 0 && lj != 0) return 1;
        if (li != 0 && lj == 0) return 0;
    }
    int c = base.filter.sortCol;
    // A sort column outside the base falls back to the first one instead of reading past the
    // columns.
    if (c < 0 || c >= base.cols) c = 0;
    int h = CompareValues(ri[size_t(c) + 10], rj[size_t(c) + 10], base.columns[size_t(c)].colType, cache);
    // Ties fall to slot 10 compared as type 0, then to slot 11 as type 1, whatever types the base
    // gives its first two columns.
    if (h == 0) h = CompareValues(ri[10], rj[10], 0, cache);
    if (h == 0) h = CompareValues(ri[11], rj[11], 1, cache);
    // The negation covers the tie breaks as well, while 0 stays 0, so fully equal rows ask for no
    // swap in either direction.
    return base.filter.sortBack ? -h : h;
}

// The grouping pass as the catalogue has always done it: each further member is moved directly
// behind the group's first record.
template <class Key> void DirectGroup(std::vector<int>& order, Key key) {
    // Example: keys 1, 2, 1, 3, 1 at positions 0 to 4. Position 2 moves behind 0, giving 0 2 1 3
    // 4, then position 4 does, giving 0 4 2 1 3. The further members thus end up in reverse order.
    // The scan for every group makes this quadratic, which is fine for a model.
    const int n = int(order.size());
    int s = 0;
    while (s < n - 1) {
        int size = 1;
        // Keys are compared trimmed, and one that is empty after trimming forms no group: its
        // record is stepped over alone.
        const std::string k(TrimView(key(order[size_t(s)])));
        if (!k.empty()) {
            for (int j = s + 1; j < n; ++j) {
                if (TrimView(key(order[size_t(j)])) == k) {
                    const int moved = order[size_t(j)];
                    // The member is taken out at j and put back at or before j, so the entries
                    // after j do not shift and the scan can go on with j + 1.
                    order.erase(order.begin() + j);
                    order.insert(order.begin() + s + 1, moved);
                    ++size;
                }
            }
        }
        // Jumps over the whole group, which now lies together from s on; the next entry starts a
        // new one.
        s += size;
    }
}

// The caption SortBase is expected to show, taken from the language texts so that the tests do not
// depend on its wording.
std::string SortingText() {
    return LangText("MessageSortingBase");
}

// ---- CompareValues, TimeKey, DateKey -----------------------------------------------------------------

struct TCompareCase {
    // `expected` is the sign of a against b: 1 when a belongs after b, -1 when before, 0 when they
    // tie.
    const char* a;
    const char* b;
    int type;
    int expected;
};

TEST(CompareValues, OrdersEveryColumnType) {
    // The last digit of a choice type picks the dictionary, counted from 1: 31 and 41 read
    // "Genres", 32 reads "Labels". Types 40 and 48 point at dictionaries 0 and 8, which do not
    // exist, so their values tie.
    const TCompareCase cases[] = {
        // Texts: by byte codes, upper case before lower, a prefix first, no trimming.
        {"apple", "Zebra", 5, 1},
        {"  ", "a", 5, -1},
        {"app", "apple", 5, -1},
        {"same", "same", 5, 0},
        {"a", "A", 0, 1},
        {"b", "a", 1, 1},
        {"\xC3\xA9", "z", 5, 1}, // bytes above 127 are unsigned: é after z
        {"", "0", 9, -1},
        {"1", "0", 9, 1},
        // Digits: as numbers; what is not a number counts as 0.
        {"10", "9", 6, 1},
        {"x", "0", 6, 0},
        {"x", "1", 6, -1},
        {"-5", "", 6, -1},
        {"007", "7", 6, 0},
        // Carrier: the kind (value div 64) before the count (value mod 64).
        {"130", "70", 2, 1},   // kind 2 count 2 after kind 1 count 6
        {"129", "130", 2, -1}, // same kind, count 1 before 2
        {"197", "197", 2, 0},
        {"64", "0", 2, 1},
        {"-1", "0", 2, -1}, // count -1: truncation toward zero
        {"abc", "0", 2, 0},
        // Time: minutes since midnight.
        {"10:05", "9:59", 7, 1},
        {":30", "00:30", 7, 0},
        {"x", "00:00", 7, 0},
        {"00:01", "2359", 7, 1}, // no ":" is key 0
        // Date: by year, month, day.
        {"05-03-2001", "28-02-2001", 8, 1},
        {"01-01-2000", "31-12-2000", 8, -1},
        {"31-12-1999", "01-01-2000", 8, -1},
        {"05032001", "", 8, 0}, // no "-": key 0
        {"01-01-0001", "2001", 8, 1},
        // Single choice: the entries' texts; a number without an entry is the empty text.
        {"1", "2", 31, 1},  // Rock after Jazz
        {"4", "2", 31, -1}, // Blues before Jazz
        {"3", "9", 31, 0},  // an empty entry and no entry
        {"x", "3", 31, 0},
        {"-1", "", 31, 0},
        {"1", "", 31, 1},
        {"1", "2", 32, -1}, // dictionary 2: "Zeta" before "alpha"
        {"1", "3", 32, 0},  // different entries with the same text
        // Multiple choice: by the first choice.
        {"1;2", "2;1", 41, 1},
        {"2;", "2", 41, 0},
        {";2", "", 41, 0}, // a leading ";" does not cut, and ";2" is no number
        {"4;1", "2", 41, -1},
        // Dictionaries that do not exist, and types without an order.
        {"1", "2", 48, 0},
        {"1", "2", 40, 0},
        {"b", "a", 30, 0},
        {"b", "a", 3, 0},
        {"b", "a", 99, 0},
    };
    TBase base;
    base.dictionaries = kDictionaries;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.a + "\" vs \"" + c.b + "\", type " + std::to_string(c.type));
        EXPECT_EQ(CompareValues(c.a, c.b, c.type, base), c.expected);
        // Swapping the sides must flip the sign; an order without this symmetry could not be
        // sorted reliably.
        EXPECT_EQ(CompareValues(c.b, c.a, c.type, base), -c.expected);
        // A new cache for each case, because a cache stays with the first dictionary it reads and
        // would answer later cases from the wrong one.
        TDictionaryCache cache(kDictionaries);
        EXPECT_EQ(CompareValues(c.a, c.b, c.type, cache), c.expected);
    }
}

TEST(CompareValues, CacheKeepsTheDictionaryOfItsFirstDictionaryComparison) {
    TDictionaryCache cache(kDictionaries);
    EXPECT_FALSE(cache.Built());
    // A text comparison needs no dictionary and must leave the cache unbuilt.
    EXPECT_EQ(CompareValues("b", "a", 5, cache), 1);
    EXPECT_FALSE(cache.Built());
    EXPECT_EQ(CompareValues("1", "2", 31, cache), 1); // Rock after Jazz
    EXPECT_TRUE(cache.Built());
    // The entries are read once per sort: a later comparison reads the same entries.
    EXPECT_EQ(CompareValues("1", "2", 32, cache), 1);
    // Numbers without an entry give the empty text. That includes 0, whose place in the list holds
    // the dictionary's name, and 5, one past the last entry.
    EXPECT_EQ(cache.Entry(0, 31), "");
    EXPECT_EQ(cache.Entry(4, 31), "Blues");
    EXPECT_EQ(cache.Entry(5, 31), "");
    EXPECT_EQ(cache.Entry(-1, 31), "");
}

TEST(TimeKey, MinutesSinceMidnight) {
    // The key is hours * 60 + minutes, and a part that is not an integer counts as 0. "1:2:3"
    // splits at the first colon, so the minutes "2:3" are lost and 60 remains; "-1:30" gives -60 +
    // 30 = -30; in " 1:05" the space spoils the hour, leaving 5.
    const std::pair<const char*, int> cases[] = {
        {"10:05", 605}, {"00:00", 0}, {"23:59", 1439}, {":30", 30},    {"7:", 420},  {"", 0},
        {"1005", 0},    {"x:10", 10}, {"1:2:3", 60},   {"-1:30", -30}, {" 1:05", 5},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(TimeKey(text), key) << '"' << text << '"';
}

TEST(DateKey, OrdersYearMonthDay) {
    // The key is year * 400 + (month - 1) * 32 + day. For real dates the month and day part
    // reaches at most 11 * 32 + 31 = 383, below 400, so 31 December still sorts before 1 January
    // of the next year. An empty month counts as 0 and gives -32, whereas a malformed one counts
    // as 1 and adds nothing.
    const std::pair<const char*, int64_t> cases[] = {
        {"05-03-2001", 2001 * 400 + 3 * 32 - 32 + 5},
        {"01-01-2000", 2000 * 400 + 1},
        {"", 0},
        {"05-03", 0},                           // a single "-"
        {"05032001", 0},                        // none
        {"-03-2001", 2001 * 400 + 3 * 32 - 32}, // empty day
        {"05--2001", 2001 * 400 - 32 + 5},      // empty month reads as "0"
        {"05-xx-2001", 2001 * 400 + 5},         // a malformed month takes the default 1
        {"aa-03-2001", 2001 * 400 + 64},        // a malformed day is 0
        {"05-03-", 64 + 5},                     // empty year
        {"05-03-20-01", 3 * 32 - 32 + 5},       // year "20-01" is no integer
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(DateKey(text), key) << '"' << text << '"';
    EXPECT_GT(DateKey("05-03-2001"), DateKey("28-02-2001"));
    EXPECT_LT(DateKey("01-01-2000"), DateKey("31-12-2000"));
}

// ---- SortBase ----------------------------------------------------------------------------------------

const std::vector<int32_t> kFourColumns = {0, 1, 2, 5};

TEST(SortBase, LentRecordsFirstWhateverTheDirection) {
    TBase base;
    FillBase(base, kFourColumns,
             {{{"a", "", "0", ""}, "0"},
              {{"b", "", "0", ""}, "2"},
              {{"c", "", "0", ""}, "0"},
              {{"d", "", "0", ""}, "5"},
              {{"e", "", "0", ""}, "x"}});
    base.filter.sortCol = 0;
    base.filter.sortBack = true;
    TSetup setup;
    TScriptedUserInterface ui;

    setup.DebtMoveToFirst = true;
    SortBase(base, setup, ui);
    // Lent d and b lead, backwards among themselves, then the others follow backwards.
    EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"d", "b", "e", "c", "a"})); // "x" is not lent

    // Each further sort starts from the previous result; the names all differ, so that starting
    // order cannot affect the outcome.
    base.filter.sortBack = false;
    SortBase(base, setup, ui);
    EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"b", "d", "a", "c", "e"}));

    setup.DebtMoveToFirst = false;
    base.filter.sortBack = true;
    SortBase(base, setup, ui);
    EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
}

TEST(SortBase, TieBreaksOnBothNamesReverseWithTheDirection) {
    TBase base;
    FillBase(base, {0, 1, 2, 6},
             {{{"b", "2", "0", "7"}, "0"},
              {{"a", "9", "0", "8"}, "0"},
              {{"b", "1", "0", "7"}, "0"},
              {{"a", "5", "0", "7"}, "0"}});
    base.filter.sortCol = 3;
    TSetup setup;
    TScriptedUserInterface ui;
    SortBase(base, setup, ui);
    // The three rows with 7 come before the one with 8. Among them "a" (4) leads, and the two "b"
    // rows are split by the second name, "1" (3) before "2" (1).
    EXPECT_EQ(Originals(base), (std::vector<int>{4, 3, 1, 2}));
    base.filter.sortBack = true;
    SortBase(base, setup, ui);
    // The exact mirror image, because the tie breaks turn around together with the sort column.
    EXPECT_EQ(Originals(base), (std::vector<int>{2, 1, 3, 4}));
}

TEST(SortBase, EqualRecordsKeepTheirOrderInBothDirections) {
    TBase base;
    std::vector<TTestRecord> records;
    // Rows that share a value are equal in both names too, so nothing but their earlier order can
    // separate them.
    for (const char* v : {"b", "a", "b", "a", "b", "a"}) records.push_back({{"n", "m", "0", v}, "0"});
    FillBase(base, kFourColumns, records);
    base.filter.sortCol = 3;
    TSetup setup;
    TScriptedUserInterface ui;
    SortBase(base, setup, ui);
    EXPECT_EQ(Originals(base), (std::vector<int>{2, 4, 6, 1, 3, 5}));
    base.filter.sortBack = true;
    SortBase(base, setup, ui);
    // The values swap sides, but within each value the order stays 1, 3, 5 and 2, 4, 6: a backward
    // sort is not a reversed forward sort.
    EXPECT_EQ(Originals(base), (std::vector<int>{1, 3, 5, 2, 4, 6}));
}

// ---- Sorting as the interface language does --------------------------------------------------------

// The interface language while a test runs: its "QtLanguage" picks the collation.
class TInterfaceLanguage {
public:
    explicit TInterfaceLanguage(const char* qtName) {
        LoadLanguageFromBytes(std::string("QtLanguage = ") + qtName + "\n");
    }
    ~TInterfaceLanguage() { LanguageTexts().Clear(); }
};

struct TCollatedCase {
    const char* name;
    const char* language;
    int column; // of kCollatedColumns
    bool collated;
    bool back;
    std::vector<std::string> values; // the sort column's values, in the base's order
    std::vector<int> expected;       // the records' places before the sort, in the sorted order
};

// Two names, a text column and a single choice from the first dictionary (Rock, Jazz, "", Blues).
const std::vector<int32_t> kCollatedColumns = {ctName1, ctName2, ctText, 31};

TEST(SortBase, CollatedTextsFollowTheInterfaceLanguage) {
    const TCollatedCase cases[] = {
        {"Cyrillic letters in the alphabet's order, Yo as Ye",
         "ru",
         2,
         true,
         false,
         {"Ёжик", "Амели", "Жара", "Ель", "Бег"},
         {2, 5, 1, 4, 3}},
        {"bytes put Yo before A",
         "ru",
         2,
         false,
         false,
         {"Ёжик", "Амели", "Жара", "Ель", "Бег"},
         {1, 2, 5, 4, 3}},
        {"case ignored", "en", 2, true, false, {"zebra", "Apple", "banana", "Cherry"}, {2, 3, 4, 1}},
        {"bytes put every capital first",
         "en",
         2,
         false,
         false,
         {"zebra", "Apple", "banana", "Cherry"},
         {2, 4, 3, 1}},
        {"numbers by their value",
         "en",
         2,
         true,
         false,
         {"Disc 10", "Disc 2", "Disc 1", "Disc 21"},
         {3, 2, 1, 4}},
        {"descending", "ru", 2, true, true, {"Ёжик", "Амели", "Жара"}, {3, 1, 2}},
        {"texts equal but for case keep their order",
         "en",
         2,
         true,
         false,
         {"abc", "ABC", "Abc", "ab"},
         {4, 1, 2, 3}},
        {"and keep it descending too", "en", 2, true, true, {"abc", "ABC", "Abc", "ab"}, {1, 2, 3, 4}},
        {"dictionary entries by their texts", "en", 3, true, false, {"1", "2", "4", "3"}, {4, 3, 2, 1}},
        {"first name column", "ru", 0, true, false, {"яблоко", "Арбуз", "груша"}, {2, 3, 1}},
    };
    for (const TCollatedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TInterfaceLanguage language(c.language);
        std::vector<TTestRecord> records;
        for (const std::string& v : c.values) {
            std::vector<std::string> values = {"same", "same", "x", "1"};
            values[size_t(c.column)] = v;
            records.push_back({values, "0"});
        }
        TBase base;
        FillBase(base, kCollatedColumns, records);
        base.dictionaries = {{"Genres", "rock", "Jazz", "", "blues"}};
        base.filter.sortCol = c.column;
        base.filter.sortBack = c.back;
        TSetup setup;
        setup.CollatedSort = c.collated;
        TScriptedUserInterface ui;
        SortBase(base, setup, ui);
        EXPECT_EQ(Originals(base), c.expected);
    }
}

TEST(SortBase, CollatedTieBreaksOnTheNamesAndLentFirst) {
    TInterfaceLanguage language("ru");
    TBase base;
    FillBase(base, kCollatedColumns,
             {{{"борис", "2", "x", "1"}, "0"},
              {{"Анна", "1", "x", "1"}, "0"},
              {{"Борис", "1", "x", "1"}, "3"},
              {{"анна", "1", "x", "1"}, "0"}});
    base.filter.sortCol = 2;
    TSetup setup;
    setup.DebtMoveToFirst = true;
    TScriptedUserInterface ui;
    SortBase(base, setup, ui);
    // Lent first; then the names ignoring case, "Анна" and "анна" in their old order.
    EXPECT_EQ(Originals(base), (std::vector<int>{3, 2, 4, 1}));
    // An added record goes where the whole collated sort puts it.
    TTestRecord added{{"Вера", "1", "x", "1"}, "0"};
    TBase more;
    FillBase(more, kCollatedColumns, {{{"Анна", "1", "x", "1"}, "0"}, {{"Галя", "1", "x", "1"}, "0"}, added});
    more.filter.sortCol = 0;
    SortBase(more, setup, ui);
    EXPECT_EQ(Column(more, 10), (std::vector<std::string>{"Анна", "Вера", "Галя"}));
}

TEST(SortBase, NoRecordOrOneShowsNoMessageButClearsTheView) {
    // With nothing to reorder, no progress may appear, yet the view still has to be invalidated.
    for (size_t count : {0, 1}) {
        SCOPED_TRACE(count);
        TBase base;
        FillBase(base, kFourColumns, std::vector<TTestRecord>(count, {{"a", "b", "0", "c"}, "0"}));
        TSetup setup;
        TScriptedUserInterface ui;
        SortBase(base, setup, ui);
        EXPECT_FALSE(base.viewValid);
        EXPECT_EQ(base.base.size(), count);
        for (const auto& step : ui.Transcript()) EXPECT_NE(step.kind, TInteraction::Kind::ProgressShown);
        EXPECT_FALSE(ui.ProgressVisible());
    }
}

TEST(SortBase, SortColumnOutsideTheColumnsSortsByTheFirstName) {
    // Column numbers run from 0 to 3 here, so 4 is the first one outside. The texts in column 3
    // run against the names, so sorting by the last column instead would give c, b, a.
    for (int sortCol : {4, 63, -1}) {
        SCOPED_TRACE(sortCol);
        TBase base;
        FillBase(base, kFourColumns,
                 {{{"c", "", "0", "1"}, "0"}, {{"a", "", "0", "3"}, "0"}, {{"b", "", "0", "2"}, "0"}});
        base.filter.sortCol = sortCol;
        TSetup setup;
        TScriptedUserInterface ui;
        SortBase(base, setup, ui);
        EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST(SortBase, ReportsProgressFromZeroInStepsOfFourAndHides) {
    for (size_t count : {2, 3, 50, 1000}) {
        SCOPED_TRACE(count);
        TBase base;
        std::vector<TTestRecord> records;
        // The names count down from `count` to 1, so the rows do not start out sorted.
        for (size_t r = 0; r < count; ++r) records.push_back({{std::to_string(count - r), "", "0", ""}, "0"});
        FillBase(base, kFourColumns, records);
        TSetup setup;
        TScriptedUserInterface ui;
        SortBase(base, setup, ui);
        const auto& steps = ui.Transcript();
        // At the least: the bare caption, the 0% message and the hiding.
        ASSERT_GE(steps.size(), 3u);
        EXPECT_EQ(steps[0].kind, TInteraction::Kind::ProgressShown);
        EXPECT_EQ(steps[0].text, SortingText());
        EXPECT_EQ(steps[1].text, SortingText() + " 0%");
        // Starts at the 0% already checked, so the next report must be 4% or more; rising by at
        // least 4 and ending at 100 or below, there can be 25 at most.
        int last = 0;
        for (size_t i = 2; i + 1 < steps.size(); ++i) {
            ASSERT_EQ(steps[i].kind, TInteraction::Kind::ProgressShown);
            const std::string prefix = SortingText() + " ";
            ASSERT_EQ(steps[i].text.rfind(prefix, 0), 0u) << steps[i].text;
            ASSERT_EQ(steps[i].text.back(), '%');
            // Cuts the caption and the percent sign off. A text that is no number becomes -1,
            // which fails the distance check below.
            const int p = ParseInteger(std::string_view(steps[i].text)
                                           .substr(prefix.size(), steps[i].text.size() - prefix.size() - 1))
                              .value_or(-1);
            EXPECT_GE(p - last, 4);
            EXPECT_LE(p, 100);
            last = p;
        }
        EXPECT_EQ(steps.back().kind, TInteraction::Kind::ProgressHidden);
        EXPECT_FALSE(base.viewValid);
    }
}

// Random bases over every column type, with values chosen to collide often.
const std::vector<int32_t> kAllTypes = {0, 1, 2, 31, 42, 5, 6, 7, 8, 9, 3};

// One pool per entry of kAllTypes, in the same order. Several names agree in their first 8 or 16
// bytes and differ after that, or differ by a trailing zero byte alone, which a comparison padding
// with zeros would take for equal. Those strings need their length given, as the constructor would
// otherwise stop at the zero. The number, time and date pools include values at or beyond the
// 32-bit limits.
const std::vector<std::vector<std::string>> kPools = {
    {"", " ", "a", "A", "ab", "abcdefgh", "abcdefghi", "abcdefgh\x01", "Ёж", "\xC3\xA9", "abcdefghijklmnop",
     "abcdefghijklmnoq", "abcdefghijklmnopq", "abcdefghijklmno", std::string("abcdefghijklmnop\0", 17),
     std::string("abcdefgh\0", 9)},
    {"", "x", "y", "Y", "yy", "Песни ветра (live)", "Песни ветра (live) II", "Песни ветра",
     "Песни ветра — избранное"},
    {"0", "64", "65", "130", "197", "-1", "x", "70", "2147483647", "-2147483648"},
    {"", "1", "2", "3", "4", "9", "x", ";2", "-1"},
    {"1;2", "2;1", "3", "", ";1", "2;", "2", "4;4"},
    {"", " ", "b", "B", "ba", "bb", "abcdefgh", "abcdefgh\x01x"},
    {"", "x", "9", "10", "-3", "007", "7", "2147483647", "-2147483648", "2147483648"},
    {"", "10:05", "9:59", ":30", "x", "23:59", "00:00", "99999:00", "-5:00"},
    {"", "05-03-2001", "28-02-2001", "01-01-2000", "31-12-2000", "05--2001", "bad", "01-01-2147483647",
     "31-12--2147483648", "2147483647-2147483647-2000"},
    {"0", "1", ""},
    {"p", "q"},
};

// Taking the generator's output modulo the pool size gives the same records with every standard
// library, as the sequence of std::mt19937 is fixed by the standard while the distributions are
// not.
std::vector<TTestRecord> RandomRecords(std::mt19937& random, size_t count) {
    std::vector<TTestRecord> records(count);
    // Two of the six choices are lent; "x" and the empty text count as not lent, like "0".
    const std::vector<std::string> debtors = {"0", "0", "3", "x", "", "12"};
    for (auto& record : records) {
        for (const auto& pool : kPools) record.values.push_back(pool[random() % pool.size()]);
        record.debtor = debtors[random() % debtors.size()];
    }
    return records;
}

TEST(SortBase, NoPairOfTheResultIsOutOfOrderAndEqualPairsKeepTheirOrder) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        const auto records = RandomRecords(random, 60);
        for (int sortCol = 0; sortCol < int(kAllTypes.size()); ++sortCol) {
            for (const bool back : {false, true}) {
                for (const bool debt : {false, true}) {
                    SCOPED_TRACE("round " + std::to_string(round) + " col " + std::to_string(sortCol) +
                                 (back ? " back" : "") + (debt ? " debt" : ""));
                    TBase base;
                    FillBase(base, kAllTypes, records);
                    base.filter.sortCol = sortCol;
                    base.filter.sortBack = back;
                    TSetup setup;
                    setup.DebtMoveToFirst = debt;
                    setup.CollatedSort = false; // the order of the exchange comparison's bytes
                    TScriptedUserInterface ui;
                    SortBase(base, setup, ui);

                    std::vector<int> seen = Originals(base);
                    std::sort(seen.begin(), seen.end());
                    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], int(i + 1));

                    TDictionaryCache cache(base.dictionaries);
                    for (size_t i = 0; i < base.base.size(); ++i) {
                        for (size_t j = i + 1; j < base.base.size(); ++j) {
                            const TRow& ri = base.base[i];
                            const TRow& rj = base.base[j];
                            ASSERT_NE(ExchangeH(base, debt, ri, rj, cache), 1) << "rows " << i << ", " << j;
                            if (ExchangeH(base, debt, rj, ri, cache) == 0) {
                                ASSERT_LT(Original(ri), Original(rj)) << "rows " << i << ", " << j;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Large random bases, whose keys need every radix digit: the result must be exactly what a
// stable sort gives with the exchange comparison (a record goes before another when the
// comparison of the other with it asks for a swap).
TEST(SortBase, EqualsAStableSortByTheExchangeComparisonOnLargeBases) {
    // Once with every key read on one thread, once with the second name's read on another.
    for (const TSpeedOptions& speed : {TSpeedOptions::Sequential(), TSpeedOptions::AlwaysParallel()}) {
        SCOPED_TRACE(speed.parallelSortRows == 1 ? "two threads" : "one thread");
        std::mt19937 random(3);
        auto records = RandomRecords(random, 3000);
        // Thousands of different names, so that their ranks need more than one digit.
        for (auto& record : records) {
            record.values[0] = "name " + std::to_string(random() % 2500);
            if (random() % 3 == 0) record.values[1] = "second " + std::to_string(random() % 2500);
        }
        for (int sortCol = 0; sortCol < int(kAllTypes.size()); ++sortCol) {
            for (const bool back : {false, true}) {
                for (const bool debt : {false, true}) {
                    SCOPED_TRACE("col " + std::to_string(sortCol) + (back ? " back" : "") +
                                 (debt ? " debt" : ""));
                    TBase base;
                    FillBase(base, kAllTypes, records);
                    base.filter.sortCol = sortCol;
                    base.filter.sortBack = back;
                    std::vector<size_t> expected(base.base.size());
                    std::iota(expected.begin(), expected.end(), 0);
                    TDictionaryCache cache(base.dictionaries);
                    std::stable_sort(expected.begin(), expected.end(), [&](size_t x, size_t y) {
                        return ExchangeH(base, debt, base.base[y], base.base[x], cache) == 1;
                    });
                    std::vector<int> expectedKeys;
                    for (const size_t r : expected) expectedKeys.push_back(Original(base.base[r]));

                    TSetup setup;
                    setup.DebtMoveToFirst = debt;
                    setup.CollatedSort = false; // the order of the exchange comparison's bytes
                    TScriptedUserInterface ui;
                    SortBase(base, setup, ui, speed);
                    ASSERT_EQ(Originals(base), expectedKeys);
                }
            }
        }
    }
}

// A record added to a sorted base is placed without sorting every row. The result must be what a
// whole stable sort of the rows in the order they were added gives: for every column type, both
// directions, lent records first or not, many equal keys, rows without some slots, and grouping
// (which always takes the whole sort).
TEST(SortBase, AnAddedRecordLandsWhereTheWholeSortPutsIt) {
    TSpeedOptions whole;
    // With this off, SortBase sorts every row even when just the last one is new, which provides
    // the result to compare with.
    whole.placeLastRow = false;
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
        // One and two rows before the added one come first, as the smallest cases; later rounds
        // have 40 to 119.
        const size_t count = round == 0 ? 1 : round == 1 ? 2 : 40 + random() % 80;
        auto records = RandomRecords(random, count + 1);
        // Few different names, so that rows often tie on the sort column and both names.
        for (auto& record : records) {
            record.values[0] = "n" + std::to_string(random() % 4);
            record.values[1] = "s" + std::to_string(random() % 3);
        }
        for (int sortCol = 0; sortCol < int(kAllTypes.size()); ++sortCol) {
            for (const bool back : {false, true}) {
                for (const bool debt : {false, true}) {
                    for (const bool grouped : {false, true}) {
                        SCOPED_TRACE("round " + std::to_string(round) + " col " + std::to_string(sortCol) +
                                     (back ? " back" : "") + (debt ? " debt" : "") +
                                     (grouped ? " grouped" : ""));
                        TSetup setup;
                        setup.DebtMoveToFirst = debt;
                        TScriptedUserInterface ui;
                        auto prepare = [&](TBase& base, size_t rows) {
                            FillBase(base, kAllTypes, {records.begin(), records.begin() + ptrdiff_t(rows)});
                            base.filter.sortCol = sortCol;
                            base.filter.sortBack = back;
                            base.autoGroup = grouped;
                            base.autoNumField = 7; // the digits column, 1-based
                        };
                        // The records but the last sorted, then the last one added: sorted again with
                        // and without placing the last row alone.
                        auto addLast = [&](TBase& base) {
                            // Filling in all rows gives the last one its key, count + 1. It is
                            // then set aside, the others are sorted, and it is put back at the
                            // end, unsorted.
                            prepare(base, count + 1);
                            TRow last = std::move(base.base.back());
                            base.base.pop_back();
                            // The sort before the addition is a whole one for both bases, so they
                            // enter the compared step with identical rows.
                            SortBase(base, setup, ui, whole);
                            base.base.push_back(std::move(last));
                        };
                        TBase added, expected;
                        addLast(added);
                        addLast(expected);
                        SortBase(added, setup, ui);
                        SortBase(expected, setup, ui, whole);
                        ASSERT_EQ(Originals(added), Originals(expected));
                        // Grouping has to be left out: it reverses further members, so the second
                        // sort starts from another order of equals. Three equal rows of one group
                        // become 1 3 2; adding a fourth and sorting again gives 1 4 2 3, while a
                        // single sort of all four gives 1 4 3 2.
                        if (!grouped) {
                            // Without grouping, also what one sort of every record in the order they
                            // were added gives: the new record last among its equals.
                            TBase once;
                            prepare(once, count + 1);
                            SortBase(once, setup, ui, whole);
                            ASSERT_EQ(Originals(added), Originals(once));
                        }
                        EXPECT_FALSE(added.viewValid);
                    }
                }
            }
        }
    }
}

// Rows out of order before the last one: the check finds that and the whole sort runs.
TEST(SortBase, RowsOutOfOrderBeforeTheLastAreSortedAsAWhole) {
    const std::vector<std::vector<std::string>> cases = {
        {"b", "a", "c"},           // the first pair
        {"a", "b", "d", "c", "e"}, // in the middle
        {"a", "b", "c", "e", "d"}, // only the last pair: the added row itself
        {"c", "b", "a"},
    };
    for (const auto& names : cases) {
        TBase base;
        std::vector<TTestRecord> records;
        // The other columns are the same in every row, so the first name decides whichever column
        // is the sort column.
        for (const auto& name : names) records.push_back({{name, "", "0", ""}, "0"});
        FillBase(base, kFourColumns, records);
        TSetup setup;
        TScriptedUserInterface ui;
        SortBase(base, setup, ui);
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Column(base, 10), sorted);
    }
}

// A row that short of slots has empty texts for what it lacks, in the check as in the sort.
TEST(SortBase, AddedRowWithoutTheSortColumnSortsAsEmpty) {
    TBase base;
    FillBase(base, kFourColumns,
             {{{"a", "", "0", "x"}, "0"}, {{"b", "", "0", "y"}, "0"}, {{"c", "", "0", "z"}, "0"}});
    base.filter.sortCol = 3;
    TRow shortRow;
    // Eleven slots, 0 to 10: the row ends with its first name. Sort column 3 would be slot 13, so
    // the row has to compare as an empty text and come before "x".
    shortRow.Assign({"00009", "45000", "0", "0", "0", "0", "0", "", "", "", "d"});
    base.base.push_back(std::move(shortRow));
    TSetup setup;
    TScriptedUserInterface ui;
    SortBase(base, setup, ui);
    EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"d", "a", "b", "c"}));
}

TEST(SortBase, MovesTheRowsWithoutCopyingTheirTexts) {
    TBase base;
    FillBase(base, kFourColumns,
             {{{"a record with a long first name", "", "0", "2"}, "0"},
              {{"another record with a long name", "", "0", "1"}, "0"}});
    base.filter.sortCol = 3;
    // The addresses of the two texts are noted before the sort. Column 3 makes the rows change
    // places, and each text must afterwards still lie where it was; a copy would lie elsewhere.
    const char* first = base.base[0][rfFirstColumn].data();
    const char* second = base.base[1][rfFirstColumn].data();
    TSetup setup;
    TScriptedUserInterface ui;
    SortBase(base, setup, ui);
    EXPECT_EQ(base.base[0][rfFirstColumn].data(), second);
    EXPECT_EQ(base.base[1][rfFirstColumn].data(), first);
}

// ---- Grouping ----------------------------------------------------------------------------------------

TEST(Grouping, FurtherMembersFollowTheFirstInReverse) {
    // A1, B1, A2, C1, A3 in sorted order, the group value in the digits column 4.
    TBase base;
    FillBase(base, {0, 1, 2, 6},
             {{{"a", "", "0", "1"}, "0"},
              {{"b", "", "0", " 2"}, "0"},
              {{"c", "", "0", "1 "}, "0"},
              {{"d", "", "0", "3"}, "0"},
              {{"e", "", "0", "1"}, "0"}});
    base.autoGroup = true;
    // Counted from 1, so 4 means the column with index 3. After trimming, " 2" is group 2 and "1 "
    // belongs to group 1.
    base.autoNumField = 4;
    TSetup setup;
    TScriptedUserInterface ui;
    SortBase(base, setup, ui);
    EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"a", "e", "c", "b", "d"}));

    // The grouped order is the input now; sorting without grouping must restore the plain order
    // from it.
    base.autoGroup = false;
    SortBase(base, setup, ui);
    EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(Grouping, RecordsWithoutAGroupValueStayWhereTheSortPutThem) {
    // Group "1" gathers 1, then 4, then 7 directly behind 1, giving 1 7 4; group "2" gives 3 6.
    // The values at 0, 2, 5 and 8 are empty after trimming, so they stay single and keep their
    // order among each other.
    std::vector<std::string> values = {"", "1", " ", "2", "1", "", "2", "1", "\t"};
    std::vector<std::string_view> views(values.begin(), values.end());
    EXPECT_EQ(GroupOrder(views), (std::vector<int>{0, 1, 7, 4, 2, 3, 6, 5, 8}));
}

TEST(Grouping, MatchesMovingEachMemberBehindItsFirst) {
    std::mt19937 random(11);
    // " 2" and "2" share a group after trimming, but "x" and "X", or "1" and "01", do not: groups
    // are compared as text, not as numbers.
    const std::vector<std::string> pool = {"", " ", "1", "2", " 2", "3 ", "x", "X", "10", "01"};
    for (int round = 0; round < 200; ++round) {
        // From 0 to 39 values, so empty and single-entry lists occur as well.
        const size_t n = random() % 40;
        std::vector<std::string> values(n);
        for (auto& v : values) v = pool[random() % pool.size()];
        std::vector<std::string_view> views(values.begin(), values.end());
        std::vector<int> expected(n);
        std::iota(expected.begin(), expected.end(), 0);
        DirectGroup(expected, [&](int p) { return std::string_view(values[size_t(p)]); });
        ASSERT_EQ(GroupOrder(views), expected) << "round " << round;
    }
}

TEST(Grouping, SortBaseGroupsTheSortedOrder) {
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        const auto records = RandomRecords(random, 50);
        for (const int field : {3, 4, 6, 7}) { // carrier, single choice, text, digits
            SCOPED_TRACE("round " + std::to_string(round) + " field " + std::to_string(field));
            TSetup setup;
            setup.DebtMoveToFirst = round % 2 == 1;
            TScriptedUserInterface ui;
            TBase plain;
            FillBase(plain, kAllTypes, records);
            // The three remainders mix sort column, direction and lent-first differently from
            // round to round.
            plain.filter.sortCol = round % int(kAllTypes.size());
            plain.filter.sortBack = round % 3 == 0;
            SortBase(plain, setup, ui);
            std::vector<int> expected(plain.base.size());
            std::iota(expected.begin(), expected.end(), 0);
            // `field` counts from 1 and the first column is slot 10, hence the 9.
            DirectGroup(expected, [&](int p) { return plain.base[size_t(p)][size_t(field) + 9]; });
            std::vector<int> expectedKeys;
            for (const int p : expected) expectedKeys.push_back(Original(plain.base[size_t(p)]));

            TBase grouped;
            FillBase(grouped, kAllTypes, records);
            // The same filter for both bases, so that grouping is the one thing that differs
            // between them.
            grouped.filter = plain.filter;
            grouped.autoGroup = true;
            grouped.autoNumField = field;
            SortBase(grouped, setup, ui);
            EXPECT_EQ(Originals(grouped), expectedKeys);
        }
    }
}

TEST(Grouping, LargeBasesMatchMovingEachMemberBehindItsFirst) {
    std::mt19937 random(9);
    auto records = RandomRecords(random, 2000);
    // About a quarter of the rows get no group value, either an empty text or a single space. The
    // rest spread over 300 numbers, roughly five rows to a group.
    for (auto& record : records)
        record.values[6] =
            random() % 4 == 0 ? std::string(random() % 2, ' ') : std::to_string(random() % 300);
    TSetup setup;
    TScriptedUserInterface ui;
    TBase plain;
    FillBase(plain, kAllTypes, records);
    // Sorted by date but grouped by the digits column, so the members of a group lie scattered
    // before they are gathered.
    plain.filter.sortCol = 8;
    SortBase(plain, setup, ui);
    std::vector<int> expected(plain.base.size());
    std::iota(expected.begin(), expected.end(), 0);
    DirectGroup(expected, [&](int p) { return plain.base[size_t(p)][rfFirstColumn + 6]; });
    std::vector<int> expectedKeys;
    for (const int p : expected) expectedKeys.push_back(Original(plain.base[size_t(p)]));

    TBase grouped;
    FillBase(grouped, kAllTypes, records);
    grouped.filter.sortCol = 8;
    grouped.autoGroup = true;
    grouped.autoNumField = 7;
    SortBase(grouped, setup, ui);
    EXPECT_EQ(Originals(grouped), expectedKeys);
}

TEST(Grouping, NoGroupingColumnOrTooFewRecordsLeavesTheSort) {
    // Four columns make 1 to 4 the valid fields; 0 and -1 lie below and 5 is the first one above.
    // Grouping by field 4 would give a, c, b, so the unchanged order shows that no group was
    // formed.
    for (const int field : {-1, 0, 5, 60}) {
        SCOPED_TRACE(field);
        TBase base;
        FillBase(base, kFourColumns,
                 {{{"a", "", "0", "1"}, "0"}, {{"b", "", "0", "2"}, "0"}, {{"c", "", "0", "1"}, "0"}});
        base.autoGroup = true;
        base.autoNumField = field;
        TSetup setup;
        TScriptedUserInterface ui;
        SortBase(base, setup, ui);
        EXPECT_EQ(Column(base, 10), (std::vector<std::string>{"a", "b", "c"}));
    }
}

} // namespace
