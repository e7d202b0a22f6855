#include "list/FindAll.h"

#include "list/RecordFilter.h"
#include "list/RecordList.h"
#include "platform/Concurrency.h"
#include "platform/MainWindowPort.h"
#include "platform/TextUtils.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvisto {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each byte of x that equals b.
inline uint64_t BytesEqual(uint64_t x, unsigned char b) {
    const uint64_t y = x ^ (kOnes * b);
    return (y - kOnes) & ~y & kHighBits;
}

// Bytes that begin the only characters whose upper case holds ASCII letters (ß, ı, ŉ, ſ, ǰ under
// C3 to C7, ẖ to ẚ under E1, the ligatures ﬀ to ﬆ under EF), or some of C0 to C7, E1 and EF: a
// value without them cannot hold an ASCII text beyond its ASCII bytes.
inline bool MayFoldToAscii(uint64_t word) {
    return (BytesEqual(word & 0xF8F8F8F8F8F8F8F8ULL, 0xC0) | BytesEqual(word, 0xE1) |
            BytesEqual(word, 0xEF)) != 0;
}
inline bool MayFoldToAscii(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b & 0xF8) == 0xC0 || b == 0xE1 || b == 0xEF;
}

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

} // namespace

TFindText::TFindText(std::string_view text) {
    UpperCodePoints(text, upper);
    needed = TNeededCodePoints(upper, false);
    ascii = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii)
        for (const char c : text) lower += AsciiLower(c);
}

bool TFindText::FoundInAscii(std::string_view value, bool& other) const {
    const size_t n = value.size(), k = lower.size();
    if (n < k) {
        other = std::any_of(value.begin(), value.end(), [](char c) { return MayFoldToAscii(c); });
        return false;
    }
    const char* const p = value.data();
    const char first = lower[0];
    const bool letter = first >= 'a' && first <= 'z';
    auto matchesAt = [&](size_t i) {
        for (size_t j = 1; j < k; ++j)
            if (AsciiLower(p[i + j]) != lower[j]) return false;
        return true;
    };
    const size_t last = n - k; // the last place the text can start
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & kHighBits) && !other && MayFoldToAscii(word)) other = true;
        uint64_t starts = BytesEqual(word, static_cast<unsigned char>(first));
        if (letter) starts |= BytesEqual(word, static_cast<unsigned char>(first & ~0x20));
        while (starts) {
            const size_t at = i + size_t(__builtin_ctzll(starts) / 8);
            starts &= starts - 1;
            if (at > last) return false;
            if (matchesAt(at)) return true;
        }
    }
    for (; i < n; ++i) {
        if (MayFoldToAscii(p[i])) other = true;
        if (i <= last && AsciiLower(p[i]) == first && matchesAt(i)) return true;
    }
    return false;
}

bool TFindText::FoundIn(std::string_view value) {
    if (upper.empty()) return true;
    if (value.empty()) return false;
    if (ascii) {
        bool other = false;
        if (FoundInAscii(value, other)) return true;
        // A few letters beyond ASCII upper-case to ASCII ones (ſ to S, ß to SS).
        if (!other) return false;
    }
    if (!needed.MayMatch(value)) return false;
    UpperCodePoints(value, scratch);
    return std::u32string_view(scratch).find(upper) != std::u32string_view::npos;
}

namespace {

// How a shown column is searched: most by the stored text, which is what the list shows; the
// others by the few texts their values can show, each looked at once.
struct TFindColumn {
    size_t slot;
    enum class TWay { Stored, Time, Entries, Choices, Carrier, YesNo, Display } way;
    int32_t colType = 0;
    std::vector<uint8_t> holds; // Entries, Choices: per entry; Carrier: per value; YesNo: no, yes
};

// The number of "Line" + k when name is that key (case aside, blanks around), else 0.
int32_t DescriptionLineNumber(std::string_view name) {
    if (name.empty()) return 0;
    if ((name[0] | 0x20) != 'l') {
        if (name[0] != ' ' && name[0] != '\t') return 0;
    }
    name = TrimView(name);
    if (name.size() <= 4 || !SameText(name.substr(0, 4), "Line")) return 0;
    const std::string_view digits = name.substr(4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    return ParseInteger(digits).value_or(0);
}

std::vector<TFindColumn> FindColumns(const TBase& base, TFindText& find, const std::string& yesText,
                                     const std::string& noText) {
    std::vector<TFindColumn> columns;
    auto entryHolds = [&](int32_t colType) {
        std::vector<uint8_t> holds;
        const int32_t d = DictOfColumn(colType);
        if (d >= 1 && size_t(d) <= base.dictionaries.size()) {
            const auto& entries = base.dictionaries[size_t(d - 1)];
            holds.assign(entries.size(), 0);
            for (size_t k = 1; k < entries.size(); ++k) holds[k] = find.FoundIn(entries[k]);
        }
        return holds;
    };
    for (size_t i = 0; i < base.columns.size(); ++i) {
        const TColumnMetrics& metrics = base.columns[i];
        if (!metrics.show) continue;
        TFindColumn column{size_t(rfFirstColumn) + i, TFindColumn::TWay::Display, metrics.colType, {}};
        switch (metrics.colType) {
        case ctName1:
        case ctName2:
        case ctText:
        case ctDigits:
        case ctDate:
            column.way = TFindColumn::TWay::Stored;
            break;
        case ctTime:
            column.way = TFindColumn::TWay::Time;
            break;
        case ctBool:
            column.way = TFindColumn::TWay::YesNo;
            column.holds = {uint8_t(find.FoundIn(noText)), uint8_t(find.FoundIn(yesText))};
            break;
        case ctCarrier:
            // Kind * 64 + count, the kinds numbered from 1: every value that shows a text.
            column.way = TFindColumn::TWay::Carrier;
            column.holds.assign((base.carriers.size() + 1) * 64, 0);
            for (size_t x = 64; x < column.holds.size(); ++x)
                if (x % 64 != 0)
                    column.holds[x] = find.FoundIn(std::to_string(x % 64) + " " + base.carriers[x / 64 - 1]);
            break;
        default:
            if (IsSingleChoice(metrics.colType)) {
                column.way = TFindColumn::TWay::Entries;
                column.holds = entryHolds(metrics.colType);
            } else if (IsMultiChoice(metrics.colType)) {
                // The shown entries are joined by ", "; each entry is searched on its own.
                column.way = TFindColumn::TWay::Choices;
                column.holds = entryHolds(metrics.colType);
            }
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

bool HoldsEntry(const std::vector<uint8_t>& holds, std::string_view number) {
    const int32_t k = ParseInteger(number).value_or(0);
    return k > 0 && size_t(k) < holds.size() && holds[size_t(k)];
}

bool ColumnHolds(const TBase& base, const TFindColumn& column, std::string_view value, TFindText& find,
                 const std::string& yesText, const std::string& noText) {
    using W = TFindColumn::TWay;
    switch (column.way) {
    case W::Stored:
        return find.FoundIn(value);
    case W::Time:
        // As the list shows it: midnight empty, a leading zero of "09:30" dropped.
        if (value == "0:00" || value == "00:00") return false;
        if (value.size() > 4 && value.front() == '0' && CodePointCount(value) > 4) value.remove_prefix(1);
        return find.FoundIn(value);
    case W::YesNo:
        return column.holds[value == "1" ? 1 : 0];
    case W::Carrier: {
        const uint32_t x = uint32_t(ParseInteger(value).value_or(0));
        return x < column.holds.size() && column.holds[x];
    }
    case W::Entries:
        return HoldsEntry(column.holds, value);
    case W::Choices:
        for (size_t from = 0; from <= value.size();) {
            const size_t semicolon = std::min(value.find(';', from), value.size());
            if (HoldsEntry(column.holds, value.substr(from, semicolon - from))) return true;
            from = semicolon + 1;
        }
        return false;
    case W::Display:
        return find.FoundIn(DisplayText(base, column.colType, value, yesText, noText));
    }
    return false;
}

} // namespace

std::vector<int> FindAll(const TBase& base, const std::vector<int>& shown, std::string_view text,
                         const std::string& yesText, const std::string& noText) {
    TFindText find(text);
    if (find.Empty()) return shown;
    const std::vector<TFindColumn> columns = FindColumns(base, find, yesText, noText);

    // 1: a hit in the columns; 2: none there, the description is to be read.
    std::vector<uint8_t> hit(shown.size(), 0);
    // By record number, the shown position of a row whose description is read (keys are numbers;
    // the key itself is compared again when its section is met).
    int32_t highestNumber = -1;
    std::vector<int32_t> numberOf(shown.size(), -1);
    auto columnsPass = [&](size_t from, size_t to, TFindText& finder) {
        for (size_t p = from; p < to; ++p) {
            const int rec = shown[p];
            if (rec < 0 || size_t(rec) >= base.base.size()) continue;
            if (p + 8 < to && size_t(shown[p + 8]) < base.base.size())
                base.base[size_t(shown[p + 8])].Prefetch();
            const TRow& row = base.base[size_t(rec)];
            bool found = false;
            for (const TFindColumn& column : columns) {
                if (column.slot < row.size() &&
                    ColumnHolds(base, column, row[column.slot], finder, yesText, noText)) {
                    found = true;
                    break;
                }
            }
            if (found) {
                hit[p] = 1;
            } else if (row.size() > size_t(rfLines) && ParseInteger(row[rfLines]).value_or(0) > 0) {
                numberOf[p] = ParseInteger(row[rfKey]).value_or(-1);
            }
        }
    };
    // The halves of a large list are searched at once, each with a finder of its own.
    constexpr size_t kTwoThreadsFrom = 20000;
    const size_t n = shown.size();
    TFindText secondFind(text);
    if (n < kTwoThreadsFrom ||
        !RunTogether([&] { columnsPass(0, n / 2, find); }, [&] { columnsPass(n / 2, n, secondFind); }))
        columnsPass(0, n, find);
    for (const int32_t number : numberOf) highestNumber = std::max(highestNumber, number);

    // Descriptions live in the document. Its sections are read in file order: the rows are sorted,
    // and a read in another order would search the document for each record.
    if (highestNumber >= 0 && base.ini) {
        std::vector<int32_t> positionOfNumber(size_t(highestNumber) + 1, -1);
        for (size_t p = 0; p < n; ++p)
            if (numberOf[p] >= 0) positionOfNumber[size_t(numberOf[p])] = int32_t(p);
        const TIniFile& ini = *base.ini;
        auto sectionsPass = [&](size_t from, size_t to, TFindText& finder) {
            for (size_t s = from; s < to; ++s) {
                const std::string& name = ini.SectionName(s);
                if (name.empty() || name[0] < '0' || name[0] > '9') continue;
                const int32_t number = ParseInteger(name).value_or(-1);
                if (number < 0 || number > highestNumber) continue;
                const int32_t p = positionOfNumber[size_t(number)];
                if (p < 0) continue;
                const TRow& row = base.base[size_t(shown[size_t(p)])];
                if (row[rfKey] != name) continue;
                const int32_t count = ParseInteger(row[rfLines]).value_or(0);
                const size_t lines = ini.LineCount(s);
                for (size_t l = 0; l < lines; ++l) {
                    const std::string_view line = ini.Line(s, l);
                    const int32_t k =
                        DescriptionLineNumber(line.substr(0, std::min(line.size(), line.find('='))));
                    if (k < 1 || k > count) continue;
                    const size_t eq = line.find('=');
                    if (eq != std::string_view::npos && finder.FoundIn(line.substr(eq + 1))) {
                        hit[size_t(p)] = 1;
                        break;
                    }
                }
            }
        };
        const size_t sections = ini.SectionCount();
        if (n < kTwoThreadsFrom || !RunTogether([&] { sectionsPass(0, sections / 2, find); },
                                                [&] { sectionsPass(sections / 2, sections, secondFind); }))
            sectionsPass(0, sections, find);
    }

    std::vector<int> result;
    for (size_t p = 0; p < n; ++p)
        if (hit[p]) result.push_back(shown[p]);
    return result;
}

int NextFindRow(int row, int lastRow, bool forward) {
    if (lastRow < 1) return 1;
    if (forward) return row >= lastRow ? 1 : std::max(1, row + 1);
    return row <= 1 ? lastRow : std::min(lastRow, row - 1);
}

namespace {

// Shows base b again, refiltered, on the record that was current when it is still shown.
void ShowAgainOnCurrent(TRecordList& list, TMainWindowPort& window, int b, TBase& base) {
    const std::string key = list.ShownRecordKey(b, list.CurrentRow());
    base.viewValid = false;
    window.ShowBase(b, b, false);
    list.SetCurrentRow(key.empty() ? 1 : list.ShownRowOfKey(b, key));
}

} // namespace

void FindCommand(TRecordList& list, TMainWindowPort& window, int b, const std::string& text) {
    TBase* base = list.CurrentBase() == b ? list.Base() : nullptr;
    if (!base || base->filter.findText == text) return;
    base->filter.findText = text;
    ShowAgainOnCurrent(list, window, b, *base);
}

void FindNextCommand(TRecordList& list, bool forward) {
    if (!list.ShowsRecords()) return;
    list.SetCurrentRow(NextFindRow(list.CurrentRow(), list.RowCount() - 1, forward));
}

bool FilterOrFindActive(const TBase& base, const TSetup& setup) {
    return !base.filter.findText.empty() || !TRecordFilter(base, setup).Empty();
}

void ClearFilterAndFind(TRecordList& list, TMainWindowPort& window, int b) {
    TBase* base = list.CurrentBase() == b ? list.Base() : nullptr;
    if (!base) return;
    base->filter.findText.clear();
    for (std::string& value : base->filter.values) value.clear();
    ShowAgainOnCurrent(list, window, b, *base);
}

} // namespace orvisto
