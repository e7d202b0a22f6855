#include "list/RecordFilter.h"

#include "platform/Concurrency.h"
#include "platform/TextUtils.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvisto {

namespace {

bool IsPatternType(int32_t colType) {
    return colType == ctName1 || colType == ctName2 || colType == ctText || colType == ctDigits ||
           colType == ctBool;
}
bool IsChoiceType(int32_t colType) {
    return (colType >= 31 && colType <= 39) || (colType >= 41 && colType <= 49);
}

std::string_view Slot(const TRow& row, size_t slot) {
    return slot < row.size() ? row[slot] : std::string_view();
}

// DigitsToInt with its huge values of damaged texts held to a range that converts safely.
int64_t Digits(std::string_view text) {
    return std::min<int64_t>(DigitsToInt(text, 0), 1000000000);
}

} // namespace

// ---- Time and date keys ------------------------------------------------------------------------------

int64_t TimeOfDayKey(int64_t hours, int64_t minutes) {
    if (hours < 0 || hours >= 24 || minutes < 0 || minutes >= 60) return 0;
    // The day fraction is computed from milliseconds, as the time's own value is, so that the cut
    // after adding 0.99 lands on the same integer as the keys the filter dialog stores.
    const double fraction = double(hours * 3600000 + minutes * 60000) / 86400000.0;
    return int64_t(std::floor(fraction * 1000000.0 + 0.99));
}

int64_t TimeValueKey(std::string_view value) {
    const size_t colon = value.find(':');
    const std::string_view hours =
        colon == std::string_view::npos ? std::string_view() : value.substr(0, colon);
    const std::string_view minutes = colon == std::string_view::npos ? value : value.substr(colon + 1);
    return TimeOfDayKey(Digits(hours), Digits(minutes));
}

int64_t DateValueDay(std::string_view value) {
    constexpr size_t npos = std::string_view::npos;
    const size_t first = value.find('-');
    const size_t second = first == npos ? npos : value.find('-', first + 1);
    const std::string_view dayText = value.substr(0, first);
    const std::string_view monthText =
        first == npos ? std::string_view()
                      : value.substr(first + 1, second == npos ? npos : second - first - 1);
    const std::string_view yearText = second == npos ? std::string_view() : value.substr(second + 1);
    const int64_t day = Digits(dayText), month = Digits(monthText), year = Digits(yearText);
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    const QDate date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    return date.isValid() ? DayNumber(date) : 0;
}

TRangeBounds ReadRangeBounds(std::string_view condition) {
    TRangeBounds bounds;
    if (condition.empty() || condition == "0-0") return bounds;
    const size_t dash = condition.find('-');
    if (dash == 0 || dash == std::string_view::npos) return bounds;
    bounds.from = ParseInteger(TrimView(condition.substr(0, dash))).value_or(0);
    bounds.to = ParseInteger(TrimView(condition.substr(dash + 1))).value_or(0);
    return bounds;
}

// ---- The filter ----------------------------------------------------------------------------------------

TRecordFilter::TRecordFilter(const TBase& base, const TSetup& setup) {
    const size_t columns =
        std::min({size_t(std::max(base.cols, 0)), base.columns.size(), base.filter.values.size()});
    for (size_t c = 0; c < columns; ++c) {
        const int32_t colType = base.columns[c].colType;
        const std::string& v = base.filter.values[c];
        TCondition condition;
        condition.slot = size_t(rfFirstColumn) + c;
        if (IsPatternType(colType)) {
            if (v.empty()) continue;
            if (setup.UseWildCards) {
                condition.kind = TKind::Wildcard;
                condition.pattern = TWildPattern(v);
            } else {
                condition.kind = setup.AsSubString ? TKind::SubString : TKind::Whole;
                UpperCodePoints(v, condition.upper);
                condition.needed = TNeededCodePoints(condition.upper, false);
            }
        } else if (colType == ctTime || colType == ctDate) {
            condition.kind = colType == ctTime ? TKind::Time : TKind::Date;
            condition.bounds = ReadRangeBounds(v);
            // With both bounds 0 every value holds, whatever it is.
            if (condition.bounds.from == 0 && condition.bounds.to == 0) continue;
        } else if (IsChoiceType(colType)) {
            condition.kind = TKind::Dictionary;
            size_t start = 0;
            while (start <= v.size()) {
                size_t end = v.find(';', start);
                if (end == std::string::npos) end = v.size();
                // An empty piece (";;" or a trailing ";") chooses nothing.
                if (end > start) condition.entries.push_back(";" + v.substr(start, end - start) + ";");
                start = end + 1;
            }
            if (condition.entries.empty()) continue;
        } else {
            continue; // the carrier column and unknown types never filter
        }
        conditions.push_back(std::move(condition));
    }
}

bool TRecordFilter::Holds(const TCondition& condition, std::string_view value) {
    switch (condition.kind) {
    case TKind::Wildcard:
        return condition.pattern.Matches(value, upperValue);
    case TKind::SubString:
        if (!condition.needed.MayMatch(value)) return false;
        UpperCodePoints(value, upperValue);
        return std::u32string_view(upperValue).find(condition.upper) != std::u32string_view::npos;
    case TKind::Whole:
        if (!condition.needed.MayMatch(value)) return false;
        UpperCodePoints(value, upperValue);
        return upperValue == condition.upper;
    case TKind::Time:
    case TKind::Date: {
        const int64_t key = condition.kind == TKind::Time ? TimeValueKey(value) : DateValueDay(value);
        const TRangeBounds& b = condition.bounds;
        return !(b.from != 0 && key < b.from) && !(b.to != 0 && key > b.to);
    }
    case TKind::Dictionary: {
        if (value.empty() || value == "-1") return false;
        choices.assign(1, ';');
        choices.append(value);
        choices.push_back(';');
        for (const std::string& entry : condition.entries)
            if (choices.find(entry) != std::string::npos) return true;
        return false;
    }
    }
    return true;
}

void TRecordFilter::Prefetch(const TRow& row) const {
    if (!conditions.empty()) row.PrefetchSlot(conditions.front().slot);
}

bool TRecordFilter::RecordPasses(const TRow& row) {
    for (const TCondition& condition : conditions)
        if (!Holds(condition, Slot(row, condition.slot))) return false;
    return true;
}

namespace {

// Appends to shown the rows from begin to end that pass.
void FilterRows(const TRowList& rows, size_t begin, size_t end, TRecordFilter& filter,
                std::vector<int>& shown) {
    // Sorted rows lie scattered in memory. Rows go in chunks, fetched two steps ahead: the buffers
    // of the chunk after next are asked for, then the texts of the next chunk (whose buffers have
    // arrived by then), then this chunk is tested.
    constexpr size_t kChunk = 64;
    auto askRows = [&](size_t from) {
        for (size_t r = from; r < std::min(end, from + kChunk); ++r) rows[r].Prefetch();
    };
    auto askTexts = [&](size_t from) {
        for (size_t r = from; r < std::min(end, from + kChunk); ++r) filter.Prefetch(rows[r]);
    };
    askRows(begin);
    askRows(begin + kChunk);
    askTexts(begin);
    for (size_t first = begin; first < end; first += kChunk) {
        askRows(first + 2 * kChunk);
        askTexts(first + kChunk);
        for (size_t r = first; r < std::min(end, first + kChunk); ++r)
            if (filter.RecordPasses(rows[r])) shown.push_back(int(r));
    }
}

} // namespace

std::vector<int> FilterPass(const TBase& base, const TSetup& setup, const TSpeedOptions& speed) {
    std::vector<int> shown;
    TRecordFilter filter(base, setup);
    const size_t n = base.base.size();
    if (filter.Empty()) {
        shown.resize(n);
        std::iota(shown.begin(), shown.end(), 0);
        return shown;
    }
    shown.reserve(n);
    // Each half with a filter of its own (its working buffers), the second half's rows after the
    // first's. What the second thread writes lives on its own stack, not in cache lines the first
    // thread writes as well.
    if (n >= speed.parallelFilterRows) {
        std::vector<int> second;
        // Copied before the threads start: the first thread's filter writes its buffers at once.
        TRecordFilter own = filter;
        if (RunTogether([&] { FilterRows(base.base, 0, n / 2, filter, shown); },
                        [&] {
                            std::vector<int> passed;
                            passed.reserve(n - n / 2);
                            FilterRows(base.base, n / 2, n, own, passed);
                            second = std::move(passed);
                        })) {
            shown.insert(shown.end(), second.begin(), second.end());
            return shown;
        }
    }
    FilterRows(base.base, 0, n, filter, shown);
    return shown;
}

} // namespace orvisto
