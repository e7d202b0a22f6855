#include "storage/Sorting.h"

#include "platform/Concurrency.h"
#include "platform/LargeMemory.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>

namespace orvisto {

namespace {

int Sign(int64_t a, int64_t b) {
    return a > b ? 1 : (a < b ? -1 : 0);
}

// By the bytes' codes (unsigned), a prefix before the longer text: what string_view's compare does.
int CompareTexts(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

int32_t IntegerOr(std::string_view s, int32_t defaultValue) {
    return ParseInteger(s).value_or(defaultValue);
}

bool IsTextType(int colType) {
    return colType == ctName1 || colType == ctName2 || colType == ctText || colType == ctBool;
}
bool IsDictionaryType(int colType) {
    return colType >= 31 && colType <= 49;
}

// A carrier value as one integer ordered by kind, then count; the count (value mod 64) lies
// within -63..63, so kind * 128 + count keeps that order for negative values too.
int64_t CarrierKey(int32_t value) {
    return int64_t(value / 64) * 128 + value % 64;
}

std::string_view Slot(const TRow& row, size_t slot) {
    return slot < row.size() ? row[slot] : std::string_view();
}

// The first eight bytes of a text, big-endian and padded with zeros: unequal prefixes order the
// texts as a byte comparison would, so most comparisons of two texts end on one integer.
uint64_t Prefix8(std::string_view s) {
    uint64_t v = 0;
    const size_t count = std::min<size_t>(s.size(), 8);
    for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < count ? uint64_t(static_cast<unsigned char>(s[i])) : 0);
    return v;
}

// Sort column keys lie below 2^63, leaving the top bit to the lent flag. Every numeric key here
// (32-bit integers, times, carriers, dates up to year * 400) is far inside +-2^62.
constexpr uint64_t kKeyLimit = (uint64_t(1) << 63) - 1;
uint64_t Biased(int64_t v) {
    return uint64_t(v) + (uint64_t(1) << 62);
}

// Shows "<text> <p>%" when p has moved by 4 points or more since the last report; the first
// report therefore always shows 0%.
class TSortProgress {
public:
    TSortProgress(TUserInterface& ui, std::string text) : ui(ui), text(std::move(text)) {}
    void Report(int percent) {
        if (percent - last < 4) return;
        last = percent;
        ui.ShowProgress(text + " " + std::to_string(percent) + "%");
    }

private:
    TUserInterface& ui;
    std::string text;
    int last = -110;
};

// Where the report stands after each stage of a sort, by the stages' shares of the time on large
// bases: reading the rows' keys, sorting the keys, then grouping and moving the rows.
constexpr int kKeysRead = 60;
constexpr int kKeysSorted = 80;

// One row's place in the sort as two words compared as one 128-bit number (hi first), with the
// row it stands for.
struct TSortItem {
    uint64_t hi;
    uint64_t lo;
    uint32_t row;
};

// Bits needed for values up to v.
int BitWidth(uint64_t v) {
    return v == 0 ? 0 : 64 - __builtin_clzll(v);
}

// Least significant digit first, each pass a stable counting sort by a digit of the bits
// [from, to) of the key that digitAt(item, shift) shifts down, so the whole is stable: items with
// equal keys keep their order. The digits are as wide as an even split of the bits into passes of
// at most 12 bits allows (fewer passes, counts that stay in the first-level cache); every digit
// is counted in one reading of the items, and a digit in which all keys agree costs no pass.
template <typename TItem, typename TDigit>
void RadixSortBits(std::vector<TItem>& items, int from, int to, TDigit digitAt) {
    const size_t n = items.size();
    if (n < 2 || from >= to) return;
    constexpr int kMaxDigitBits = 12;
    const int passes = (to - from + kMaxDigitBits - 1) / kMaxDigitBits;
    const int digitBits = (to - from + passes - 1) / passes;
    const size_t digits = size_t(1) << digitBits;
    auto digitOf = [&](const TItem& item, int pass) {
        const int shift = from + pass * digitBits;
        const int bits = std::min(digitBits, to - shift);
        return size_t(digitAt(item, shift) & ((uint64_t(1) << bits) - 1));
    };
    std::vector<uint32_t> counts(size_t(passes) * digits);
    for (const TItem& item : items)
        for (int pass = 0; pass < passes; ++pass) ++counts[size_t(pass) * digits + digitOf(item, pass)];
    std::vector<TItem> buffer;
    for (int pass = 0; pass < passes; ++pass) {
        uint32_t* const start = counts.data() + size_t(pass) * digits;
        if (std::find(start, start + digits, uint32_t(n)) != start + digits) continue;
        uint32_t sum = 0;
        for (size_t d = 0; d < digits; ++d) {
            const uint32_t c = start[d];
            start[d] = sum;
            sum += c;
        }
        if (buffer.empty()) buffer.resize(n);
        for (const TItem& item : items) buffer[start[digitOf(item, pass)]++] = item;
        items.swap(buffer);
    }
}

// Gives each distinct text a number as it is met, keeping its own copy of the text, then ranks the
// distinct texts in byte order. The sort then compares integers only: for a large base the rows'
// buffers lie far beyond the caches, and after one sort they are scattered in memory as well.
// Open addressing over a compact table, as the node chains of a standard map cost a cache miss
// per step for every row.
// A hash of a text for the rankers' table: words of eight bytes folded by multiplication (the
// table needs a good spread, not a lasting value). Short texts, the usual ones, take one step.
inline uint64_t TextHash(std::string_view text) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    auto mix = [](uint64_t a, uint64_t b) {
        const __uint128_t m = __uint128_t(a ^ kMul) * __uint128_t(b ^ 0xD6E8FEB86659FD93ULL);
        return uint64_t(m) ^ uint64_t(m >> 64);
    };
    const char* p = text.data();
    size_t n = text.size();
    uint64_t h = kMul * (n + 1);
    if (n <= 16) {
        uint64_t a = 0, b = 0;
        if (n >= 8) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
        } else if (n >= 4) {
            uint32_t x, y;
            std::memcpy(&x, p, 4);
            std::memcpy(&y, p + n - 4, 4);
            a = x;
            b = y;
        } else if (n > 0) {
            a = uint64_t(static_cast<unsigned char>(p[0])) << 16 |
                uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
                uint64_t(static_cast<unsigned char>(p[n - 1]));
        }
        return mix(a ^ h, b);
    }
    while (n > 16) {
        uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        h = mix(a ^ h, b);
        p += 16;
        n -= 16;
    }
    uint64_t a, b;
    std::memcpy(&a, p + n - 16, 8);
    std::memcpy(&b, p + n - 8, 8);
    return mix(a ^ h, b);
}

// Rankers filled side by side on two threads each have their own cache lines.
class alignas(64) TTextRanker {
public:
    TTextRanker() { table.assign(1024, {0, kEmpty}); }

    uint32_t Intern(std::string_view text) {
        const uint64_t hash = TextHash(text);
        const uint32_t tag = uint32_t(hash >> 32);
        const size_t mask = table.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            TSlot& slot = table[i];
            if (slot.id == kEmpty) {
                const uint32_t id = uint32_t(spans.size());
                slot = {tag, id};
                spans.push_back({uint32_t(texts.size()), uint32_t(text.size())});
                texts.append(text);
                if (spans.size() * 4 > table.size() * 3) Grow();
                return id;
            }
            if (slot.tag == tag) {
                const TSpan span = spans[slot.id];
                if (span.size == text.size() &&
                    SameBytes(texts.data() + span.begin, text.data(), text.size()))
                    return slot.id;
            }
        }
    }

    // How many distinct texts were met.
    size_t Size() const { return spans.size(); }

    // The rank of each number handed out; equal texts have one number, so ranks are dense. With a
    // collator the texts are ranked by its sort keys, one key per distinct text, and texts the
    // collator finds equal share a rank, so the stable sort keeps their order.
    std::vector<uint32_t> RankOfId(const QCollator* collator = nullptr) const {
        if (collator) return CollatedRanks(*collator);
        // The first sixteen bytes as two prefixes: texts of a column often share their first
        // eight bytes (four Cyrillic letters), and a tie costs a look at both texts.
        struct TEntry {
            uint64_t prefix, next;
            uint32_t id;
        };
        std::vector<TEntry, TLargeAllocator<TEntry>> byText(spans.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            const std::string_view text = Text(uint32_t(i));
            byText[i] = {Prefix8(text), text.size() > 8 ? Prefix8(text.substr(8)) : 0, uint32_t(i)};
        }
        // By the prefixes first, on integers alone; then each run of equal prefixes by its texts.
        std::sort(byText.begin(), byText.end(), [](const TEntry& x, const TEntry& y) {
            return x.prefix != y.prefix ? x.prefix < y.prefix : x.next < y.next;
        });
        for (size_t first = 0; first < byText.size();) {
            size_t last = first + 1;
            while (last < byText.size() && byText[last].prefix == byText[first].prefix &&
                   byText[last].next == byText[first].next)
                ++last;
            if (last - first > 1)
                std::sort(byText.begin() + ptrdiff_t(first), byText.begin() + ptrdiff_t(last),
                          [&](const TEntry& x, const TEntry& y) { return Text(x.id) < Text(y.id); });
            first = last;
        }
        std::vector<uint32_t> rank(spans.size());
        for (size_t i = 0; i < byText.size(); ++i) rank[byText[i].id] = uint32_t(i);
        return rank;
    }

private:
    std::vector<uint32_t> CollatedRanks(const QCollator& collator) const {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(spans.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            const std::string_view text = Text(uint32_t(i));
            keys.push_back(collator.sortKey(QString::fromUtf8(text.data(), qsizetype(text.size()))));
        }
        std::vector<uint32_t> byKey(spans.size());
        std::iota(byKey.begin(), byKey.end(), 0u);
        std::sort(byKey.begin(), byKey.end(),
                  [&](uint32_t x, uint32_t y) { return keys[x].compare(keys[y]) < 0; });
        std::vector<uint32_t> rank(spans.size());
        uint32_t current = 0;
        for (size_t i = 0; i < byKey.size(); ++i) {
            if (i > 0 && keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0) ++current;
            rank[byKey[i]] = current;
        }
        return rank;
    }

    static constexpr uint32_t kEmpty = UINT32_MAX;
    // Eight bytes a slot, so the table of a column's distinct texts stays in the near caches.
    struct TSlot {
        uint32_t tag; // the upper half of the text's hash
        uint32_t id;
    };
    struct TSpan {
        uint32_t begin;
        uint32_t size;
    };

    std::string_view Text(uint32_t id) const {
        return std::string_view(texts).substr(spans[id].begin, spans[id].size);
    }

    void Grow() {
        table.assign(table.size() * 2, {0, kEmpty});
        const size_t mask = table.size() - 1;
        for (uint32_t id = 0; id < spans.size(); ++id) {
            const uint64_t hash = TextHash(Text(id));
            size_t i = hash & mask;
            while (table[i].id != kEmpty) i = (i + 1) & mask;
            table[i] = {uint32_t(hash >> 32), id};
        }
    }

    std::vector<TSlot, TLargeAllocator<TSlot>> table; // a power of two, at most three quarters full
    std::basic_string<char, std::char_traits<char>, TLargeAllocator<char>>
        texts;                                        // the distinct texts, one after the other
    std::vector<TSpan, TLargeAllocator<TSpan>> spans; // where each text lies in texts, by number
};

// The rank of each dictionary entry by its text (equal texts share a rank): comparing ranks gives
// the comparison of the entry texts.
std::vector<uint64_t> EntryRanks(const std::vector<std::string_view>& entries, const QCollator* collator) {
    TTextRanker ranker;
    std::vector<uint32_t> ids(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) ids[k] = ranker.Intern(entries[k]);
    const std::vector<uint32_t> rankOfId = ranker.RankOfId(collator);
    std::vector<uint64_t> rank(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) rank[k] = rankOfId[ids[k]];
    return rank;
}

// The column a base is sorted by, as every way of sorting reads it.
struct TSortColumn {
    int colType = ctName1;
    size_t slot = size_t(rfFirstColumn);
    bool text = true;                 // ordered by its texts' bytes
    std::vector<uint64_t> entryRanks; // a dictionary column: the rank of each entry's text
};

// The collation of the interface language: case ignored, numbers inside texts by their value.
QCollator LanguageCollator() {
    QCollator collator{QLocale(QString::fromStdString(LanguageQtName()))};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

TSortColumn SortColumnOf(const TBase& base, const QCollator* collator = nullptr) {
    TSortColumn column;
    int32_t c = base.filter.sortCol;
    // A deleted sort column leaves an index past the columns: sort by the first name instead.
    if (c < 0 || c >= base.cols || size_t(c) >= base.columns.size()) c = 0;
    column.colType = size_t(c) < base.columns.size() ? base.columns[size_t(c)].colType : ctName1;
    column.slot = size_t(rfFirstColumn + c);
    column.text = IsTextType(column.colType);
    if (IsDictionaryType(column.colType)) {
        TDictionaryCache cache(base.dictionaries);
        column.entryRanks = EntryRanks(cache.Entries(column.colType), collator);
    }
    return column;
}

// The key of a value in a column that is not ordered by its texts: larger keys sort later.
inline uint64_t NumberKey(int colType, std::string_view value, const std::vector<uint64_t>& entryRanks) {
    if (IsDictionaryType(colType)) {
        const int32_t k = DictionaryChoice(value);
        // A number outside the dictionary is the empty text, which is element 0.
        return entryRanks[k >= 0 && size_t(k) < entryRanks.size() ? size_t(k) : 0];
    }
    switch (colType) {
    case ctDigits:
        return Biased(IntegerOr(value, 0));
    case ctCarrier:
        return Biased(CarrierKey(IntegerOr(value, 0)));
    case ctTime:
        return Biased(TimeKey(value));
    case ctDate:
        return Biased(DateKey(value));
    default:
        return 0; // a type without an order: every value equal
    }
}

// The order of base's rows (as indexes) after the sort; each row's keys are read once. With a
// grouping slot, groupOfRow receives each row's group (numbered by first appearance, -1 for a
// blank value) from the same reading.
std::vector<int> SortedOrder(const TBase& base, bool debtFirst, size_t groupSlot,
                             std::vector<int32_t>& groupOfRow, size_t& groupCount, TSortProgress& progress,
                             size_t parallelRows, bool collated) {
    const size_t n = base.base.size();
    // One collator per thread: the second name's pass ranks its texts beside the others.
    std::optional<QCollator> collator, name2Collator;
    if (collated) {
        collator.emplace(LanguageCollator());
        name2Collator.emplace(LanguageCollator());
    }
    const QCollator* const mainCollation = collator ? &*collator : nullptr;
    const QCollator* const name2Collation = name2Collator ? &*name2Collator : nullptr;
    const TSortColumn column = SortColumnOf(base, mainCollation);
    const int colType = column.colType;
    const size_t slot = column.slot;
    const bool textPrimary = column.text;
    const std::vector<uint64_t>& entryRanks = column.entryRanks;

    // Rows go in chunks: first only where each row's texts lie (a short loop, so the processor
    // overlaps the misses on the rows' buffers) while those texts are fetched, then the keys.
    // The sort column's keys and each name's keys are passes of their own. Sorting by a name
    // column takes its keys from that name's pass (the same texts in the same order give the
    // same numbers and ranks).
    const bool grouping = groupSlot != SIZE_MAX;
    constexpr size_t kChunk = 64;
    std::vector<uint64_t> primary(n);
    std::vector<uint32_t> id1(n), id2(n);
    std::vector<uint8_t> notLent(n);
    TTextRanker primaryRanker, name1Ranker, name2Ranker, groupRanker;
    std::vector<uint32_t> rank1, rank2, rankPrimary;
    const int primaryFromName = !textPrimary                        ? 0
                                : slot == size_t(rfFirstColumn)     ? 1
                                : slot == size_t(rfFirstColumn) + 1 ? 2
                                                                    : 0;
    if (grouping) groupOfRow.assign(n, -1);
    auto columnPass = [&] {
        struct TRowTexts {
            std::string_view value, debtor, group;
        };
        std::array<TRowTexts, kChunk> texts;
        const bool ownKeys = primaryFromName == 0;
        for (size_t begin = 0; begin < n; begin += kChunk) {
            const size_t end = std::min(n, begin + kChunk);
            for (size_t r = begin; r < end; ++r) {
                const TRow& row = base.base[r];
                TRowTexts& t = texts[r - begin];
                t = {ownKeys ? Slot(row, slot) : std::string_view(),
                     debtFirst ? Slot(row, rfDebtor) : std::string_view(),
                     grouping ? Slot(row, groupSlot) : std::string_view()};
                __builtin_prefetch(t.value.data());
            }
            for (size_t r = begin; r < end; ++r) {
                const TRowTexts& t = texts[r - begin];
                notLent[r] = debtFirst && IntegerOr(t.debtor, 0) == 0 ? 1 : 0;
                if (!ownKeys) {
                    // taken from the name's pass
                } else if (textPrimary) {
                    primary[r] = primaryRanker.Intern(t.value);
                } else {
                    primary[r] = NumberKey(colType, t.value, entryRanks);
                }
                if (grouping) {
                    const std::string_view key = TrimView(t.group);
                    if (!key.empty()) groupOfRow[r] = int32_t(groupRanker.Intern(key));
                }
            }
        }
    };
    // Numbers of first appearance become ranks.
    auto columnRanks = [&] {
        if (textPrimary && primaryFromName == 0) rankPrimary = primaryRanker.RankOfId(mainCollation);
    };
    auto namePass = [&](size_t nameSlot, TTextRanker& ranker, std::vector<uint32_t>& ids,
                        std::vector<uint32_t>& ranks, const QCollator* collation) {
        std::array<std::string_view, kChunk> texts;
        for (size_t begin = 0; begin < n; begin += kChunk) {
            const size_t end = std::min(n, begin + kChunk);
            for (size_t r = begin; r < end; ++r) {
                texts[r - begin] = Slot(base.base[r], nameSlot);
                __builtin_prefetch(texts[r - begin].data());
            }
            for (size_t r = begin; r < end; ++r) ids[r] = ranker.Intern(texts[r - begin]);
        }
        ranks = ranker.RankOfId(collation);
    };
    auto name1Pass = [&] { namePass(rfFirstColumn, name1Ranker, id1, rank1, mainCollation); };
    auto name2Pass = [&] { namePass(rfFirstColumn + 1, name2Ranker, id2, rank2, name2Collation); };
    // The second name's pass on a thread of its own (it touches only its own ranker, ids and
    // ranks); without a thread, one after the other.
    auto mainPasses = [&] {
        columnPass();
        columnRanks();
        name1Pass();
    };
    if (n < parallelRows || !RunTogether(mainPasses, name2Pass)) {
        mainPasses();
        name2Pass();
    }
    if (primaryFromName != 0) {
        const std::vector<uint32_t>& ids = primaryFromName == 1 ? id1 : id2;
        for (size_t r = 0; r < n; ++r) primary[r] = ids[r];
        rankPrimary = primaryFromName == 1 ? rank1 : rank2;
    }
    groupCount = groupRanker.Size();
    progress.Report(kKeysRead);

    // Descending reverses the sort column and both names; lent records come first whatever the
    // direction. The keys are packed tight into one number (the column's smallest key taken off,
    // then the fields side by side, a name that is also the sort column only once), so that few
    // radix passes remain.
    const bool back = base.filter.sortBack;
    if (textPrimary)
        for (uint64_t& key : primary) key = rankPrimary[size_t(key)];
    uint64_t lowest = UINT64_MAX, highest = 0;
    for (uint64_t& key : primary) {
        if (back) key = kKeyLimit - key;
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
    }
    const uint64_t last1 = rank1.empty() ? 0 : rank1.size() - 1, last2 = rank2.empty() ? 0 : rank2.size() - 1;
    const int bits2 = primaryFromName == 2 ? 0 : BitWidth(last2);
    const int bits1 = primaryFromName == 1 ? 0 : BitWidth(last1);
    const int bitsPrimary = n == 0 ? 0 : BitWidth(highest - lowest);
    const int keyBits = (debtFirst ? 1 : 0) + bitsPrimary + bits1 + bits2;
    // Read through a pointer: the one-word items below take over primary's storage, each row's
    // key read before its item is written in its place.
    const uint64_t* const primaryKeys = primary.data();
    auto keyOf = [&](size_t r) {
        const uint64_t r1 = bits1 == 0 ? 0 : back ? last1 - rank1[id1[r]] : rank1[id1[r]];
        const uint64_t r2 = bits2 == 0 ? 0 : back ? last2 - rank2[id2[r]] : rank2[id2[r]];
        __uint128_t key = notLent[r];
        key = key << bitsPrimary | (primaryKeys[r] - lowest);
        key = key << bits1 | r1;
        key = key << bits2 | r2;
        return key;
    };

    // Each row's key is its own: a large base builds them in two halves at once.
    auto inHalves = [n, parallelRows](auto&& build) {
        if (n < parallelRows || !RunTogether([&] { build(0, n / 2); }, [&] { build(n / 2, n); })) build(0, n);
    };
    std::vector<int> order(n);
    const int rowBits = BitWidth(n == 0 ? 0 : n - 1);
    if (keyBits + rowBits <= 64) {
        // Key and row in one word: the row, in the low bits, is already in order.
        std::vector<uint64_t> items = std::move(primary);
        inHalves([&](size_t from, size_t to) {
            for (size_t r = from; r < to; ++r) items[r] = uint64_t(keyOf(r)) << rowBits | r;
        });
        RadixSortBits(items, rowBits, rowBits + keyBits,
                      [](uint64_t item, int shift) { return item >> shift; });
        progress.Report(kKeysSorted);
        const uint64_t rowMask = (uint64_t(1) << rowBits) - 1;
        for (size_t p = 0; p < n; ++p) order[p] = int(items[p] & rowMask);
    } else {
        std::vector<TSortItem> items(n);
        inHalves([&](size_t from, size_t to) {
            for (size_t r = from; r < to; ++r) {
                const __uint128_t key = keyOf(r);
                items[r] = {uint64_t(key >> 64), uint64_t(key), uint32_t(r)};
            }
        });
        RadixSortBits(items, 0, std::min(keyBits, 64),
                      [](const TSortItem& item, int shift) { return item.lo >> shift; });
        if (keyBits > 64)
            RadixSortBits(items, 0, keyBits - 64,
                          [](const TSortItem& item, int shift) { return item.hi >> shift; });
        progress.Report(kKeysSorted);
        for (size_t p = 0; p < n; ++p) order[p] = int(items[p].row);
    }
    return order;
}

// The order SortedOrder gives, as a comparison of two rows' keys read field by field: lent records
// first, then the sort column, then the two names, the last three reversed for a descending sort.
class TRowOrder {
public:
    // The texts of a row that its key is made of.
    struct TTexts {
        std::string_view value, debtor, name1, name2;
    };
    struct TKey {
        bool notLent;
        uint64_t number; // the sort column's key when it is not ordered by its texts
        std::string_view text, name1, name2;
    };

    TRowOrder(const TBase& base, bool debtFirst)
        : column(SortColumnOf(base)), debtFirst(debtFirst), back(base.filter.sortBack) {}

    // Only finds where the texts lie.
    TTexts TextsOf(const TRow& row) const {
        return {Slot(row, column.slot), debtFirst ? Slot(row, rfDebtor) : std::string_view(),
                Slot(row, rfFirstColumn), Slot(row, rfFirstColumn + 1)};
    }
    static void Prefetch(const TTexts& t) {
        __builtin_prefetch(t.value.data());
        __builtin_prefetch(t.name1.data());
    }

    TKey KeyOf(const TTexts& t) const {
        TKey key{debtFirst && IntegerOr(t.debtor, 0) == 0, 0, {}, t.name1, t.name2};
        if (column.text)
            key.text = t.value;
        else
            key.number = NumberKey(column.colType, t.value, column.entryRanks);
        return key;
    }
    TKey KeyOf(const TRow& row) const { return KeyOf(TextsOf(row)); }

    // Below 0 when a sorts before b, above 0 when after, 0 when a stable sort keeps their order.
    int Compare(const TKey& a, const TKey& b) const {
        if (a.notLent != b.notLent) return a.notLent ? 1 : -1;
        int c = column.text ? CompareTexts(a.text, b.text) : (a.number > b.number) - (a.number < b.number);
        if (c == 0) c = CompareTexts(a.name1, b.name1);
        if (c == 0) c = CompareTexts(a.name2, b.name2);
        return back ? -c : c;
    }

private:
    TSortColumn column;
    bool debtFirst;
    bool back;
};

// A record added to a sorted base is its last row. When every row before the last is in order, the
// last one goes after every row that does not sort after it: the place a stable sort gives it, as it
// comes last among its equals. False, with nothing moved, when the rows before it are out of order.
bool PlaceLastRow(TBase& base, bool debtFirst, TSortProgress& progress) {
    TRowList& rows = base.base;
    const size_t n = rows.size();
    if (n < 2) return false;
    const TRowOrder order(base, debtFirst);
    // Sorted rows lie scattered in memory. Rows go in chunks: the next chunk's buffers are asked
    // for while this one's are read, and of this chunk first only where each row's texts lie
    // while those texts are fetched, then the comparisons. So the misses overlap.
    constexpr size_t kChunk = 64;
    std::array<TRowOrder::TTexts, kChunk> texts;
    for (size_t p = 1; p < std::min(n, kChunk + 1); ++p) rows[p].Prefetch();
    TRowOrder::TKey previous = order.KeyOf(rows[0]);
    for (size_t begin = 1; begin + 1 < n; begin += kChunk) {
        const size_t end = std::min(n - 1, begin + kChunk);
        for (size_t p = end; p < std::min(n - 1, end + kChunk); ++p) rows[p].Prefetch();
        for (size_t p = begin; p < end; ++p) {
            texts[p - begin] = order.TextsOf(rows[p]);
            TRowOrder::Prefetch(texts[p - begin]);
        }
        for (size_t p = begin; p < end; ++p) {
            const TRowOrder::TKey key = order.KeyOf(texts[p - begin]);
            if (order.Compare(previous, key) > 0) return false;
            previous = key;
        }
    }
    progress.Report(kKeysRead);
    const TRowOrder::TKey last = order.KeyOf(rows[n - 1]);
    size_t low = 0, high = n - 1;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (order.Compare(last, order.KeyOf(rows[middle])) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    progress.Report(kKeysSorted);
    std::rotate(rows.begin() + ptrdiff_t(low), rows.end() - 1, rows.end());
    return true;
}

} // namespace

// ---- Comparison ------------------------------------------------------------------------------------

void TDictionaryCache::Build(int32_t colType) {
    built = true;
    entries.assign(1, std::string_view());
    const int32_t d = DictOfColumn(colType);
    if (d < 1 || size_t(d) > dictionaries.size()) return;
    const auto& dict = dictionaries[size_t(d - 1)];
    // Line 0 of a dictionary is its name; as an entry number 0 means none.
    for (size_t k = 1; k < dict.size(); ++k) entries.push_back(dict[k]);
}

const std::vector<std::string_view>& TDictionaryCache::Entries(int32_t colType) {
    if (!built) Build(colType);
    return entries;
}

std::string_view TDictionaryCache::Entry(int32_t k, int32_t colType) {
    const auto& all = Entries(colType);
    return k >= 0 && size_t(k) < all.size() ? all[size_t(k)] : std::string_view();
}

int32_t DictionaryChoice(std::string_view value) {
    // A ";" at the very start does not cut: such a value is no number at all.
    const size_t semicolon = value.find(';');
    if (semicolon != std::string_view::npos && semicolon > 0) value = value.substr(0, semicolon);
    return IntegerOr(value, 0);
}

int CompareValues(std::string_view a, std::string_view b, int colType, TDictionaryCache& cache) {
    if (IsTextType(colType)) return CompareTexts(a, b);
    if (IsDictionaryType(colType))
        return CompareTexts(cache.Entry(DictionaryChoice(a), colType),
                            cache.Entry(DictionaryChoice(b), colType));
    switch (colType) {
    case ctDigits:
        return Sign(IntegerOr(a, 0), IntegerOr(b, 0));
    case ctCarrier:
        return Sign(CarrierKey(IntegerOr(a, 0)), CarrierKey(IntegerOr(b, 0)));
    case ctTime:
        return Sign(TimeKey(a), TimeKey(b));
    case ctDate:
        return Sign(DateKey(a), DateKey(b));
    default:
        return 0;
    }
}

int CompareValues(std::string_view a, std::string_view b, int colType, const TBase& base) {
    TDictionaryCache cache(base.dictionaries);
    return CompareValues(a, b, colType, cache);
}

int CompareValues(std::string_view a, std::string_view b, int colType) {
    static const std::vector<std::vector<std::string>> kNoDictionaries;
    TDictionaryCache cache(kNoDictionaries);
    return CompareValues(a, b, colType, cache);
}

int TimeKey(std::string_view s) {
    const size_t colon = s.find(':');
    if (colon == std::string_view::npos) return 0;
    const int64_t hours = colon == 0 ? 0 : IntegerOr(s.substr(0, colon), 0);
    const int64_t minutes = IntegerOr(s.substr(colon + 1), 0);
    return int32_t(hours * 60 + minutes); // modular, like the 32-bit arithmetic of the stored form
}

int64_t DateKey(std::string_view s) {
    const size_t first = s.find('-');
    if (first == std::string_view::npos) return 0;
    const std::string_view rest = s.substr(first + 1);
    const size_t second = rest.find('-');
    if (second == std::string_view::npos) return 0;
    // An empty day or month reads as "0"; only a malformed month takes the default 1.
    const int64_t day = first == 0 ? 0 : IntegerOr(s.substr(0, first), 0);
    const int64_t month = second == 0 ? 0 : IntegerOr(rest.substr(0, second), 1);
    const int64_t year = IntegerOr(rest.substr(second + 1), 0);
    return year * 400 + month * 32 - 32 + day;
}

// ---- Grouping --------------------------------------------------------------------------------------

namespace {

// The grouping on group numbers by position (-1 for a row without a value), the groups numbered
// 0 to groupCount - 1.
std::vector<int> GroupOrderOfGroups(const std::vector<int32_t>& groupOf, size_t groupCount) {
    const size_t n = groupOf.size();
    // The members of each group, in order, one group after the other.
    std::vector<int> start(groupCount + 1, 0);
    for (const int32_t g : groupOf)
        if (g >= 0) ++start[size_t(g) + 1];
    for (size_t g = 0; g < groupCount; ++g) start[g + 1] += start[g];
    std::vector<int> members(size_t(start.back()));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t p = 0; p < n; ++p)
        if (groupOf[p] >= 0) members[size_t(fill[size_t(groupOf[p])]++)] = int(p);

    // A group's first row pulls in the later members, each directly behind it, so they end up in
    // reverse; the rows without a value keep their turn.
    std::vector<int> order;
    order.reserve(n);
    for (size_t p = 0; p < n; ++p) {
        const int32_t g = groupOf[p];
        if (g < 0) {
            order.push_back(int(p));
            continue;
        }
        const int first = start[size_t(g)], end = start[size_t(g) + 1];
        if (members[size_t(first)] != int(p)) continue; // already placed behind its group's first row
        order.push_back(int(p));
        for (int m = end - 1; m > first; --m) order.push_back(members[size_t(m)]);
    }
    return order;
}

} // namespace

std::vector<int> GroupOrder(const std::vector<std::string_view>& values) {
    TTextRanker ranker;
    std::vector<int32_t> groupOf(values.size(), -1);
    for (size_t p = 0; p < values.size(); ++p) {
        const std::string_view key = TrimView(values[p]);
        if (!key.empty()) groupOf[p] = int32_t(ranker.Intern(key));
    }
    return GroupOrderOfGroups(groupOf, ranker.Size());
}

// ---- SortBase --------------------------------------------------------------------------------------

namespace {

// The whole sort: every row's keys read, the order found, the rows moved into it.
void SortEveryRow(TBase& base, bool debtFirst, size_t groupSlot, TSortProgress& progress, size_t parallelRows,
                  bool collated) {
    const size_t n = base.base.size();
    const bool grouping = groupSlot != SIZE_MAX;
    std::vector<int32_t> groupOfRow;
    size_t groupCount = 0;
    std::vector<int> order =
        SortedOrder(base, debtFirst, groupSlot, groupOfRow, groupCount, progress, parallelRows, collated);

    if (grouping) {
        std::vector<int32_t> groupOf(n);
        for (size_t p = 0; p < n; ++p) groupOf[p] = groupOfRow[size_t(order[p])];
        const std::vector<int> grouped = GroupOrderOfGroups(groupOf, groupCount);
        std::vector<int> combined(n);
        for (size_t p = 0; p < n; ++p) combined[p] = order[size_t(grouped[p])];
        order = std::move(combined);
    }

    // The rows move in place along the cycles of the order (one move per row, one more per
    // cycle): no second array of rows, whose fresh pages would cost more than the moves.
    for (size_t start = 0; start < n; ++start) {
        if (order[start] < 0 || size_t(order[start]) == start) continue;
        TRow held = std::move(base.base[start]);
        for (size_t p = start;;) {
            const size_t from = size_t(order[p]);
            order[p] = -1;
            if (from == start) {
                base.base[p] = std::move(held);
                break;
            }
            __builtin_prefetch(&base.base[size_t(order[from])]);
            base.base[p] = std::move(base.base[from]);
            p = from;
        }
    }
}

} // namespace

void SortBase(TBase& base, const TSortSetup& setup, TUserInterface& ui, const TSpeedOptions& speed) {
    const size_t n = base.base.size();
    if (n > 1) {
        const std::string text = LangText("MessageSortingBase");
        ui.ShowProgress(text);
        TSortProgress progress(ui, text);
        progress.Report(0);

        // The grouping column is 1-based; without one (-1) or past the columns nothing groups.
        const bool grouping =
            base.autoGroup && n >= 3 && base.autoNumField >= 1 && base.autoNumField <= base.cols;
        const size_t groupSlot = grouping ? size_t(base.autoNumField) + 9 : SIZE_MAX;
        // A grouped base moves whole groups, which a single row's place does not tell; a collated
        // sort ranks every text by its sort key, which the binary search over bytes does not know.
        const bool collated = setup.CollatedSort;
        if (grouping || collated || !speed.placeLastRow ||
            !PlaceLastRow(base, setup.DebtMoveToFirst, progress))
            SortEveryRow(base, setup.DebtMoveToFirst, groupSlot, progress, speed.parallelSortRows, collated);
        progress.Report(100);
    }
    ui.HideProgress();
    base.viewValid = false;
}

} // namespace orvisto
