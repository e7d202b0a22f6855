/*
 * Checks which records a column filter lets through. The tests build small bases in memory, put
 * one condition text per column into the filter, and compare the row indices FilterPass returns
 * with the expected ones. Text, digits, yes/no, time, date and dictionary columns each read their
 * condition differently, so the cases are grouped by that reading, together with direct checks of
 * the key and range parsers the range conditions are built on. The last tests combine columns,
 * feed in lists and rows that are too short, and hold the parallel pass to the sequential one.
 */
#include "list/RecordFilter.h"

#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"

#include "TestSupport.h"

#include <QDate>

#include <numeric>

using namespace orvisto;

namespace {

// A base with the given column types and one record per list of values (one value per column).
TBase MakeBase(const std::vector<int32_t>& types, const std::vector<std::vector<std::string>>& records) {
    // Column c of a record must land in slot rfFirstColumn + c, because the filter reads values by
    // that position. Keys start at 1 while the results of a pass are indices from 0, so key 1
    // belongs to row 0.
    TBase base;
    base.cols = int32_t(types.size());
    for (const int32_t t : types) base.columns.push_back({t, 0, 0, true, "c"});
    for (size_t r = 0; r < records.size(); ++r) {
        TRow row;
        row.Append(RecordKey(int32_t(r + 1)));
        // The slots between the key and the first column only have to exist: without them each
        // column value would sit too far left. Slots 1 to 6 hold "0", the others are empty.
        for (int slot = 1; slot < rfFirstColumn; ++slot) row.Append(slot < 7 ? "0" : "");
        // at() throws when a record lists fewer values than there are types, so a mistyped test
        // table fails at once instead of reading past its end.
        for (size_t c = 0; c < types.size(); ++c) row.Append(records[r].at(c));
        base.base.push_back(std::move(row));
    }
    // One empty text per column means no conditions; a test sets its own afterwards.
    base.filter.values.assign(types.size(), "");
    return base;
}

// A base of one column of the type, one record per value, filtered by one condition.
TBase OneColumnBase(int32_t type, const std::vector<std::string>& values, const std::string& condition) {
    // Each value becomes a record of its own, so the index of a value in the list is also the row
    // index a pass reports for it.
    std::vector<std::vector<std::string>> records;
    for (const std::string& v : values) records.push_back({v});
    TBase base = MakeBase({type}, records);
    base.filter.values[0] = condition;
    return base;
}

// Only the two switches that decide how text is compared are set; the rest of TSetup keeps its
// defaults.
TSetup Settings(bool wildCards, bool subString) {
    TSetup setup;
    setup.UseWildCards = wildCards;
    setup.AsSubString = subString;
    return setup;
}

// With a single record in the base, the pass returns either one row or none, so the size alone is
// the verdict.
bool Passes(int32_t type, const std::string& condition, const std::string& value, const TSetup& setup) {
    const TBase base = OneColumnBase(type, {value}, condition);
    return FilterPass(base, setup).size() == 1;
}

// The result expected when nothing is filtered out: 0 to n - 1 in order, or an empty list for n =
// 0.
std::vector<int> AllRows(size_t n) {
    std::vector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Writes a condition as time and date columns hold it, two numbers joined by a dash. A 0 leaves
// that side open, so Range(375000, 0) gives "375000-0", from 9:00 onwards. Neither number may be
// negative, since a leading dash makes the text no condition at all.
std::string Range(int64_t from, int64_t to) {
    return std::to_string(from) + "-" + std::to_string(to);
}
// Puts a calendar date on the same scale as the values being filtered, so the date ranges below
// can be written as dates.
int64_t Day(int y, int m, int d) {
    return DayNumber(QDate(y, m, d));
}

// ---- Text conditions ---------------------------------------------------------------------------------

struct TTextCase {
    bool wildCards;
    // Matters only while wildCards is false: with both set, "ab" does not pass "xabx", which a
    // substring search would have found.
    bool subString;
    const char* condition;
    const char* value;
    bool passes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TTextCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const TTextCase& c, std::ostream* os) {
    *os << "wild " << c.wildCards << " sub " << c.subString << ": \"" << c.value << "\" by \"" << c.condition
        << '"';
}

const TTextCase kTextCases[] = {
    // Wildcards on: the whole value, in any case.
    {true, true, "ab", "ab", true},
    {true, true, "ab", "AB", true},
    {true, true, "ab", "xabx", false},
    {true, true, "ab", "abc", false},
    {true, true, "ab*", "ABcdef", true},
    {true, true, "ab*", "xab", false},
    {true, false, "*ab*", "xAbx", true},
    {true, true, "?ж", "Ёж", true},
    // Wildcards off, substring on: anywhere in the value, in any case; stars are plain characters.
    {false, true, "ab", "xAbx", true},
    {false, true, "ab", "ba", false},
    {false, true, "ab*", "ab", false},
    {false, true, "ab*", "xAB*y", true},
    {false, true, "ёж", "ЕЖИК ЁЖИК", true},
    {false, true, "ёж", "ЕЖИК", false},
    {false, true, "ab", "", false},
    // Both off: the whole value, in any case.
    {false, false, "ab", "AB", true},
    {false, false, "ab", "ab ", false},
    {false, false, "ab", "xab", false},
    {false, false, "a?", "ab", false},
    {false, false, "a?", "A?", true},
    {false, false, "ЁЛКА", "ёлка", true},
};

class TextConditions : public ::testing::TestWithParam<TTextCase> {};

// Each row of the table runs once per column type, and the type is added to the message because
// the parameter alone would not tell which of the three failed.
TEST_P(TextConditions, CompareByTheSettings) {
    const TTextCase& c = GetParam();
    // The same rule for both name columns and text columns.
    for (const int32_t type : {ctName1, ctName2, ctText})
        EXPECT_EQ(Passes(type, c.condition, c.value, Settings(c.wildCards, c.subString)), c.passes)
            << "column type " << type;
}

INSTANTIATE_TEST_SUITE_P(Table, TextConditions, ::testing::ValuesIn(kTextCases));

// "?" stands for exactly one character: "1" is too short for "1?", "100" too long, and "20" starts
// wrongly, which leaves rows 1, 2 and 3.
TEST(RecordFilter, DigitsPatternOneQuestionMark) {
    const TBase base = OneColumnBase(ctDigits, {"1", "10", "15", "19", "100", "20", ""}, "1?");
    EXPECT_EQ(FilterPass(base, Settings(true, true)), (std::vector<int>{1, 2, 3}));
    // Without wildcards "?" is an ordinary character that no digits value holds.
    EXPECT_TRUE(FilterPass(base, Settings(false, true)).empty());
}

// The condition is the stored "1" or "0", not a displayed word. An empty value is neither, so row
// 2 is missing from both results, and the text settings change nothing.
TEST(RecordFilter, YesNoComparesTheStoredValue) {
    const TBase yes = OneColumnBase(ctBool, {"1", "0", "", "1"}, "1");
    const TBase no = OneColumnBase(ctBool, {"1", "0", "", "1"}, "0");
    for (const TSetup& setup : {Settings(true, true), Settings(false, true), Settings(false, false)}) {
        EXPECT_EQ(FilterPass(yes, setup), (std::vector<int>{0, 3}));
        EXPECT_EQ(FilterPass(no, setup), (std::vector<int>{1}));
    }
}

// The base is const and shared by the three passes, so the differing results can come only from
// the settings handed to each call. "xAbx" passes in the substring mode alone.
TEST(RecordFilter, ThePassReadsTheSettingsWhenItRuns) {
    const TBase base = OneColumnBase(ctText, {"ab", "xAbx", "AB"}, "ab");
    EXPECT_EQ(FilterPass(base, Settings(true, true)), (std::vector<int>{0, 2}));
    EXPECT_EQ(FilterPass(base, Settings(false, true)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(FilterPass(base, Settings(false, false)), (std::vector<int>{0, 2}));
}

// ---- Time conditions ---------------------------------------------------------------------------------

TEST(TimeKeys, AsTheFractionOfADayTimesAMillion) {
    struct TCase {
        int64_t hours, minutes, key;
    };
    // Fractions go up to the next whole number: one minute is 1000000 / 1440 = 694.4 and gives
    // 695. Hours or minutes out of range, such as 24:00, 9:60 or a negative hour, give 0, the same
    // key as midnight.
    const TCase cases[] = {
        {0, 0, 0},        {0, 1, 695}, {9, 0, 375000}, {8, 59, 374306}, {12, 0, 500000},
        {23, 59, 999306}, {24, 0, 0},  {9, 60, 0},     {-1, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TimeOfDayKey(c.hours, c.minutes), c.key) << c.hours << ":" << c.minutes;
}

// Blanks and stray characters inside a part are skipped, so " 9 : 3x0" reads as 9 and 30. "930"
// has no colon and counts as 930 minutes, which is out of range and gives 0, as do an hour of 25
// and one too long for a number.
TEST(TimeKeys, OfStoredValues) {
    EXPECT_EQ(TimeValueKey("9:00"), TimeOfDayKey(9, 0));
    EXPECT_EQ(TimeValueKey("09:00"), TimeOfDayKey(9, 0));
    EXPECT_EQ(TimeValueKey(" 9 : 3x0"), TimeOfDayKey(9, 30));
    EXPECT_EQ(TimeValueKey(""), 0);
    EXPECT_EQ(TimeValueKey("30"), TimeOfDayKey(0, 30)); // no ":": all of it is minutes
    EXPECT_EQ(TimeValueKey("930"), 0);
    EXPECT_EQ(TimeValueKey("25:00"), 0);
    EXPECT_EQ(TimeValueKey("99999999999999999999999:00"), 0);
}

struct TRangeCase {
    const char* name;
    std::string condition;
    std::vector<std::string> values;
    // Indices into values, ascending, because a pass returns rows in base order.
    std::vector<int> passing;
};

// Prints the description, as the generated test names carry only a number.
void PrintTo(const TRangeCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeConditions : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(TimeConditions, KeepTheRecordsInRange) {
    const TRangeCase& c = GetParam();
    EXPECT_EQ(FilterPass(OneColumnBase(ctTime, c.values, c.condition), Settings(true, true)), c.passing);
}

// Both bounds are inclusive. Empty and invalid times have key 0, so they fail "from 9:00" but pass
// "up to 12:30", whose lower side is open. The names contain blanks, which GoogleTest does not
// allow in a test name, hence the index in the lambda.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeConditions,
    ::testing::Values(TRangeCase{"from 9:00",
                                 Range(TimeOfDayKey(9, 0), 0),
                                 {"9:00", "09:00", "23:10", "8:59", "", "25:00"},
                                 {0, 1, 2}},
                      TRangeCase{"up to 12:30",
                                 Range(0, TimeOfDayKey(12, 30)),
                                 {"12:30", "12:31", "", "25:00", "0:00"},
                                 {0, 2, 3, 4}},
                      TRangeCase{"between",
                                 Range(TimeOfDayKey(10, 0), TimeOfDayKey(11, 0)),
                                 {"9:59", "10:00", "10:30", "11:00", "11:01"},
                                 {1, 2, 3}},
                      TRangeCase{"0-0 is no condition", "0-0", {"", "1:00", "junk"}, {0, 1, 2}},
                      TRangeCase{"a leading dash is no condition", "-375000", {"", "1:00"}, {0, 1}},
                      TRangeCase{"no dash is no condition", "375000", {"", "1:00"}, {0, 1}},
                      TRangeCase{"bounds that are no numbers count as 0", "abc-xyz", {"", "1:00"}, {0, 1}},
                      TRangeCase{"a lower bound that is no number",
                                 "x-" + std::to_string(TimeOfDayKey(2, 0)),
                                 {"1:00", "3:00"},
                                 {0}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- Date conditions ---------------------------------------------------------------------------------

TEST(DateValues, DayNumbers) {
    // The literal 36526 pins the numbering itself; the comparisons with Day only show that
    // DateValueDay and DayNumber agree. Days that do not exist, like 29-02-1999 or 31-04-2000,
    // give 0, the same as an empty value.
    EXPECT_EQ(DateValueDay("01-01-2000"), 36526);
    EXPECT_EQ(DateValueDay("1-1-2000"), 36526);
    EXPECT_EQ(DateValueDay("31-12-2000"), Day(2000, 12, 31));
    EXPECT_EQ(DateValueDay("29-02-2000"), Day(2000, 2, 29));
    EXPECT_EQ(DateValueDay("29-02-1999"), 0);
    EXPECT_EQ(DateValueDay("31-04-2000"), 0);
    EXPECT_EQ(DateValueDay(""), 0);
    EXPECT_EQ(DateValueDay("01-01"), 0);
    EXPECT_EQ(DateValueDay("01.01.2000"), 0);
    EXPECT_EQ(DateValueDay("01-13-2000"), 0);
    EXPECT_EQ(DateValueDay("01-01-0000"), 0);
    EXPECT_EQ(DateValueDay("01-01-99999999999999999999"), 0);
    EXPECT_EQ(DateValueDay("01-01-2000-5"), 0); // the year is everything after the second dash
}

class DateConditions : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(DateConditions, KeepTheRecordsInRange) {
    const TRangeCase& c = GetParam();
    EXPECT_EQ(FilterPass(OneColumnBase(ctDate, c.values, c.condition), Settings(true, true)), c.passing);
}

// A missing or impossible date counts as day 0. "31-02-2000" therefore passes "up to 31-12-2000"
// and fails "from 01-01-2000", although its text looks like a date inside both.
INSTANTIATE_TEST_SUITE_P(
    Table, DateConditions,
    ::testing::Values(TRangeCase{"up to 31-12-2000",
                                 Range(0, Day(2000, 12, 31)),
                                 {"", "31-12-2000", "01-01-2001", "31-02-2000", "15-06-1990"},
                                 {0, 1, 3, 4}},
                      TRangeCase{"from 01-01-2000",
                                 Range(Day(2000, 1, 1), 0),
                                 {"", "5-1-2000", "31-12-1999", "31-02-2000", "01-01-2000"},
                                 {1, 4}},
                      TRangeCase{"between",
                                 Range(Day(2000, 1, 1), Day(2000, 1, 31)),
                                 {"31-12-1999", "01-01-2000", "31-01-2000", "01-02-2000"},
                                 {1, 2}},
                      TRangeCase{"0-0 is no condition", "0-0", {"", "junk", "01-01-2000"}, {0, 1, 2}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(RangeBounds, ReadFromTheCondition) {
    struct TCase {
        const char* text;
        int64_t from, to;
    };
    // The first dash splits the text, and a side that is not a number becomes 0 on its own:
    // "10-20-30" gives 10 and, from "20-30", 0. A dash in first place is different and voids the
    // whole text, so "-20" gives 0 and 0 while "x-20" keeps the 20. 99999999999 does not fit 32
    // bits and also reads as 0.
    const TCase cases[] = {
        {"", 0, 0},          {"0-0", 0, 0},           {"10-20", 10, 20},
        {"10-0", 10, 0},     {"0-20", 0, 20},         {"-20", 0, 0},
        {"20", 0, 0},        {"x-20", 0, 20},         {"10-", 10, 0},
        {"10-20-30", 10, 0}, {"99999999999-5", 0, 5},
    };
    for (const TCase& c : cases) {
        const TRangeBounds b = ReadRangeBounds(c.text);
        EXPECT_EQ(b.from, c.from) << c.text;
        EXPECT_EQ(b.to, c.to) << c.text;
    }
}

// ---- Dictionary conditions ---------------------------------------------------------------------------

TEST(RecordFilter, DictionaryChoiceHoldsWhenAnyChosenEntryIsHeld) {
    // Entries are compared whole, not as text: "25" and "12;52" contain the digits 2 and 5 but
    // hold neither entry, so rows 5 and 6 stay out. One common entry is enough, as in "1;2" for
    // the choice "2;5".
    const std::vector<std::string> values = {"5", "1;2", "7;5;9", "-1", "", "25", "12;52", "2"};
    for (const int32_t type : {31, 39, 41, 48}) {
        EXPECT_EQ(FilterPass(OneColumnBase(type, values, "2;5"), Settings(true, true)),
                  (std::vector<int>{0, 1, 2, 7}))
            << "column type " << type;
        // No chosen entry, no condition: even "-1" and the empty value pass.
        EXPECT_EQ(FilterPass(OneColumnBase(type, values, ""), Settings(true, true)), AllRows(values.size()));
    }
}

// A lone ";" leaves no entry and so sets no condition. In "5;;" the empty pieces are dropped too;
// otherwise the empty value in row 1 could match one of them.
TEST(RecordFilter, EmptyPiecesOfADictionaryConditionChooseNothing) {
    const std::vector<std::string> values = {"5", "", "-1", "3"};
    EXPECT_EQ(FilterPass(OneColumnBase(41, values, ";"), Settings(true, true)), AllRows(values.size()));
    EXPECT_EQ(FilterPass(OneColumnBase(41, values, "5;;"), Settings(true, true)), (std::vector<int>{0}));
}

// ---- Columns that never filter, and the pass as a whole ------------------------------------------------

TEST(RecordFilter, CarrierAndUnknownColumnsNeverFilter) {
    // None of the three values matches "zzz", so a type that did apply its condition would lose
    // rows here.
    for (const int32_t type : {int32_t(ctCarrier), 3, 4, 10, 30, 40, 50})
        EXPECT_EQ(FilterPass(OneColumnBase(type, {"65", "", "x"}, "zzz"), Settings(true, true)), AllRows(3))
            << "column type " << type;
}

TEST(RecordFilter, EmptyConditionsPassEveryRecord) {
    const std::vector<int32_t> types = {ctName1, ctName2, ctCarrier, ctText, ctDigits,
                                        ctTime,  ctDate,  ctBool,    31,     42};
    // The second record is empty nearly throughout, to show that an unset condition accepts
    // missing values in each kind of column.
    TBase base = MakeBase(types, {{"a", "b", "65", "t", "1", "9:00", "01-01-2000", "1", "1", "1;2"},
                                  {"", "", "", "", "", "", "", "", "-1", ""}});
    for (const TSetup& setup : {Settings(true, true), Settings(false, true), Settings(false, false)})
        EXPECT_EQ(FilterPass(base, setup), AllRows(2));
    EXPECT_TRUE(FilterPass(MakeBase(types, {}), Settings(true, true)).empty());
}

TEST(RecordFilter, ARecordMustSatisfyEveryColumn) {
    const std::vector<int32_t> types = {ctName1, ctName2, ctCarrier, ctDigits, ctDate, 41};
    TBase base = MakeBase(types, {
                                     {"Abbey Road", "Beatles", "65", "1969", "26-09-1969", "1;3"},
                                     {"Abbey Road", "Beatles", "65", "2019", "27-09-2019", "1"},
                                     {"Let It Be", "Beatles", "65", "1970", "08-05-1970", "3"},
                                     {"Abbey Road Live", "Tribute", "65", "1969", "", "3"},
                                 });
    // Row 1 fails on its year, date and entry, row 2 on its title alone. Row 3 has no date, which
    // counts as day 0 and passes the range open at the bottom.
    base.filter.values = {"abbey*", "", "", "19??", Range(0, Day(2000, 1, 1)), "3"};
    EXPECT_EQ(FilterPass(base, Settings(true, true)), (std::vector<int>{0, 3}));
    // Only the second name tells rows 0 and 3 apart, so this condition drops "Tribute".
    base.filter.values[1] = "BEATLES";
    EXPECT_EQ(FilterPass(base, Settings(true, true)), (std::vector<int>{0}));
    // The same conditions asked row by row, without a pass over the whole base.
    TRecordFilter filter(base, Settings(true, true));
    EXPECT_TRUE(filter.RecordPasses(base.base[0]));
    EXPECT_FALSE(filter.RecordPasses(base.base[1]));
    EXPECT_FALSE(filter.Empty());
}

TEST(RecordFilter, ShortRowsAndShortFilterListsDoNotCrash) {
    TBase base = MakeBase({ctText, ctText}, {{"a", "b"}, {"a", "c"}});
    base.filter.values = {"a"}; // fewer texts than columns: the others set no condition
    EXPECT_EQ(FilterPass(base, Settings(true, true)), AllRows(2));
    // The third text has no column to belong to and must be ignored.
    base.filter.values = {"", "b", "extra"};
    base.base[1].Resize(size_t(rfFirstColumn) + 1); // the second column's slot is missing: empty value
    EXPECT_EQ(FilterPass(base, Settings(true, true)), (std::vector<int>{0}));
    // "*" also matches an empty value, so the shortened row passes again.
    base.filter.values = {"", "*"};
    EXPECT_EQ(FilterPass(base, Settings(true, true)), AllRows(2));
}

TEST(RecordFilter, LargeBaseInRowOrder) {
    std::vector<std::vector<std::string>> records;
    for (int r = 0; r < 20000; ++r)
        records.push_back({r % 3 == 0 ? "Ёжик " + std::to_string(r) : "ёлка", std::to_string(r)});
    TBase base = MakeBase({ctText, ctDigits}, records);
    // Row 15 is the first hit: divisible by 3, so its text starts with "Ёж", and ending in 5.
    // After that every thirtieth row passes.
    base.filter.values = {"ЁЖ*", "*5"};
    std::vector<int> expected;
    for (int r = 0; r < 20000; ++r)
        if (r % 3 == 0 && r % 10 == 5) expected.push_back(r);
    EXPECT_EQ(FilterPass(base, Settings(true, true)), expected);
}

// On two threads, each half of the rows with its own working buffers: the same rows, in row order,
// as on one, for every kind of condition, whether the halves pass few rows or many.
TEST(RecordFilter, BothHalvesAtOnceGiveWhatOneThreadGives) {
    // "\xd0" is the first byte of a two-byte UTF-8 character with the second missing, so malformed
    // text goes through both ways of running as well.
    const std::vector<std::string> texts = {"",      "ёлка", "Ёжик", "Straße", "STRASSE", "Northern Records",
                                            "обмен", "a*b",  "\xd0", "x"};
    std::vector<std::vector<std::string>> records;
    // The odd count makes the halves unequal. Since 7 and 10 share no factor, r * 7 % 10 visits
    // all ten texts in every ten rows, spreading the hits over both halves.
    for (int r = 0; r < 3001; ++r)
        records.push_back({texts[size_t(r * 7 % int(texts.size()))], std::to_string(r % 50),
                           std::to_string(r % 4) + ";" + std::to_string(r % 3)});
    TBase base = MakeBase({ctText, ctDigits, 41}, records);
    base.dictionaries = {{"d", "1", "2", "3"}};
    // With wildcards "*" passes all rows; with substring search it is a plain star and finds only
    // "a*b", one row in ten; with both off it passes none.
    const std::vector<std::vector<std::string>> conditions = {
        {"*ё*", "", ""}, {"*SS*", "", ""}, {"", "?", ""}, {"", "", "2"}, {"x", "*1", "1;3"}, {"*", "", ""},
    };
    for (const auto& values : conditions) {
        for (const TSetup& setup : {Settings(true, false), Settings(false, true), Settings(false, false)}) {
            base.filter.values = values;
            // The sequential result is the reference, so this test shows agreement between the two
            // ways of running, while the earlier tests check the rows themselves.
            const std::vector<int> one = FilterPass(base, setup, TSpeedOptions::Sequential());
            EXPECT_EQ(FilterPass(base, setup, TSpeedOptions::AlwaysParallel()), one) << values[0];
        }
    }
}

} // namespace
