#pragma once
// Record sorting: the order of a base's rows by its sort column and direction, with the tie-break on
// the two name columns, lent records optionally first, and the grouping by the auto-number column.

#include "storage/CatalogueSetup.h"
#include "storage/SpeedOptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TUserInterface;

// The entries of one dictionary as the comparison sees them: element 0 empty, element k entry k.
// Built from the dictionaries it was given at the first comparison of a dictionary column and kept
// for the rest of that sort, so the entries are looked up once per sort rather than per comparison.
class TDictionaryCache {
public:
    explicit TDictionaryCache(const std::vector<std::vector<std::string>>& dictionaries)
        : dictionaries(dictionaries) {}

    // Entry k of the dictionary of a dictionary column type; the empty text for a number outside
    // the dictionary. The first call fixes which dictionary the cache holds.
    std::string_view Entry(int32_t k, int32_t colType);
    bool Built() const { return built; }
    // Every entry, element 0 empty; builds the cache for colType when it is still empty.
    const std::vector<std::string_view>& Entries(int32_t colType);

private:
    void Build(int32_t colType);

    const std::vector<std::vector<std::string>>& dictionaries;
    std::vector<std::string_view> entries;
    bool built = false;
};

// 1 when a sorts after b for a column of type colType, -1 when before, 0 when equal.
int CompareValues(std::string_view a, std::string_view b, int colType, TDictionaryCache& cache);
// The same with a cache of its own over the base's dictionaries, for a single comparison.
int CompareValues(std::string_view a, std::string_view b, int colType, const TBase& base);
// The same for values that need no dictionary: every other list of values sorts by it (the
// dictionary editor's entries and the overdue list's borrowers as texts).
int CompareValues(std::string_view a, std::string_view b, int colType);

// Minutes since midnight of a stored time "hh:mm"; 0 without ":". Computed in 32 bits, as the
// stored form can only hold small numbers; absurd values wrap instead of overflowing.
int TimeKey(std::string_view s);
// An integer that orders stored dates "dd-mm-yyyy"; 0 without two "-".
int64_t DateKey(std::string_view s);

// The entry number of a dictionary cell as the sort reads it: a multiple choice by its first choice.
int32_t DictionaryChoice(std::string_view value);

// Reorders base.base by base.filter.sortCol and sortBack (lent records first when
// setup.DebtMoveToFirst), then pulls each group of the auto-number column together when the base
// groups records. Records that compare equal keep their order. Shows the progress through ui and
// clears base.viewValid. From speed.parallelSortRows rows on, the rows' keys are read on two threads.
void SortBase(TBase& base, const TSortSetup& setup, TUserInterface& ui, const TSpeedOptions& speed = {});

// The grouping step alone, on an order of rows: values[p] is the group value of the row at position
// p, compared trimmed. Gives the new order as positions into values: each group's first row keeps
// its place and the other members follow it directly, in reverse of their order; rows whose value
// is blank keep their turn.
std::vector<int> GroupOrder(const std::vector<std::string_view>& keys);

} // namespace orvisto
