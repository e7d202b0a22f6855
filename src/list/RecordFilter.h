#pragma once
// The record filter: a base's per-column condition texts (filter.values) turned once into tests, then
// applied to every row. The result of the pass is the base's list of shown rows.

#include "list/wildcard.h"
#include "storage/SpeedOptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TRow;
struct TSetup;

// ---- Time and date keys, shared with the filter dialog -----------------------------------------------

// A time of day as the filter compares it: the integer part of (the time as a fraction of a day) *
// 1,000,000 + 0.99. An impossible time (hours 24 or more, minutes 60 or more, negative) gives 0.
int64_t TimeOfDayKey(int64_t hours, int64_t minutes);
// The key of a stored time value: the digits before the first ":" are the hours, those after it the
// minutes (with no ":" all of it counts as minutes); an impossible time gives 0.
int64_t TimeValueKey(std::string_view value);
// The day number of a stored date value "dd-mm-yyyy" split at its first two "-"; 0 when that is no
// calendar date (years 1 to 9999).
int64_t DateValueDay(std::string_view value);

// The two bounds of a time or date condition "F-T"; 0 is no bound. An empty text, "0-0", a text
// without "-" or starting with it has no bounds; a bound that is not an integer is 0.
struct TRangeBounds {
    int64_t from = 0;
    int64_t to = 0;
};
TRangeBounds ReadRangeBounds(std::string_view condition);

// ---- The filter ----------------------------------------------------------------------------------------

// The conditions of one base, prepared once for a pass: the texts are upper-cased and the patterns,
// bounds and dictionary entries read here rather than once per record. It reads the settings
// (UseWildCards, AsSubString) when it is built, and refers to nothing of the base afterwards.
class TRecordFilter {
public:
    TRecordFilter(const TBase& base, const TSetup& setup);

    // No column sets a condition: every record passes.
    bool Empty() const { return conditions.empty(); }
    // The record satisfies every column's condition. Not const: it reuses its working buffers.
    bool RecordPasses(const TRow& row);
    // Asks the processor for the text of the row the first condition reads, ahead of RecordPasses
    // (the row's buffer should have been asked for already).
    void Prefetch(const TRow& row) const;

private:
    enum class TKind { Wildcard, SubString, Whole, Time, Date, Dictionary };
    struct TCondition {
        TKind kind = TKind::Whole;
        size_t slot = 0;                  // the row slot of the column
        TWildPattern pattern;             // Wildcard
        std::u32string upper;             // SubString and Whole: the upper-cased condition
        TNeededCodePoints needed;         // SubString and Whole: the condition's first characters
        TRangeBounds bounds;              // Time and Date
        std::vector<std::string> entries; // Dictionary: each chosen entry as ";" + entry + ";"
    };

    bool Holds(const TCondition& condition, std::string_view value);

    std::vector<TCondition> conditions; // only the columns that set one, in column order
    std::u32string upperValue;
    std::string choices;
};

// The filter pass: the indexes of the base's rows that pass its filter, in row order. From
// speed.parallelFilterRows rows on, the two halves of the rows are tested on two threads.
std::vector<int> FilterPass(const TBase& base, const TSetup& setup, const TSpeedOptions& speed = {});

} // namespace orvisto
