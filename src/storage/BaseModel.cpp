#include "storage/BaseModel.h"

#include "platform/TextUtils.h"

#include <algorithm>

namespace orvisto {

// On a cache line of its own: the two threads of a loading count the holders of their pools row by row.
struct alignas(64) TRowPool::TBlocks {
    struct TBlock {
        char* begin;
        size_t size;
    };
    std::vector<TBlock> list;
    size_t holders = 1; // the pool
    ~TBlocks() {
        for (const TBlock& block : list) FreeLarge(block.begin, block.size);
    }
};

TRowPool::TRowPool() : blocks(new TBlocks) {}

TRowPool::~TRowPool() {
    Release(blocks);
}

void TRowPool::Release(TBlocks* blocks) noexcept {
    if (--blocks->holders == 0) delete blocks;
}

char* TRowPool::Allocate(size_t size) {
    if (size > left) {
        // Blocks of 4 MB (two huge pages); a row larger than a quarter of that gets its own.
        constexpr size_t kBlock = size_t(4) << 20;
        const size_t blockSize = size > kBlock / 4 ? size + kSlack : kBlock;
        char* block = static_cast<char*>(AllocateLarge(blockSize));
        blocks->list.push_back({block, blockSize});
        if (blockSize != kBlock) return block;
        next = block;
        left = blockSize - kSlack;
    }
    char* p = next;
    next += size;
    left -= size;
    return p;
}

TRow::TRow(size_t count) : data(new char[count * sizeof(uint16_t)]()), count(uint32_t(count)) {}

void TRow::CopyFrom(const TRow& other) {
    const size_t bytes = other.ByteSize();
    data = bytes == 0 ? nullptr : new char[bytes];
    if (bytes != 0) std::memcpy(data, other.data, bytes);
    count = other.count;
    wide = other.wide;
    pooled = nullptr;
}

std::vector<std::string_view> TRow::Views(size_t first, size_t last) const {
    std::vector<std::string_view> views;
    views.reserve(last - first + 1);
    for (size_t i = first; i < last; ++i) views.push_back((*this)[i]);
    return views;
}

void TRow::Set(size_t slot, std::string_view value) {
    // Built again in a buffer of its own (Assign copes with views into this row).
    std::vector<std::string_view> views = Views(0, count);
    views[slot] = value;
    Assign(views);
}

void TRow::Append(std::string_view value) {
    std::vector<std::string_view> views = Views(0, count);
    views.push_back(value);
    Assign(views);
}

void TRow::Resize(size_t newCount) {
    if (newCount == count) return;
    std::vector<std::string_view> views = Views(0, std::min(size_t(count), newCount));
    views.resize(newCount);
    Assign(views);
}

namespace {

// n bytes (one to two words) as the first and the last word, which may overlap.
template <typename TWord> inline void CopyTwoWords(char* to, const char* from, size_t n) {
    TWord first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + n - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + n - sizeof last, &last, sizeof last);
}

// A row's texts are mostly a few bytes each: copied inline, in words that may overlap within the
// text, instead of one library call per text.
inline void CopyShort(char* to, const char* from, size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        CopyTwoWords<uint64_t>(to, from, n);
    } else if (n >= 4) {
        CopyTwoWords<uint32_t>(to, from, n);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

} // namespace

void TRow::Assign(const std::vector<std::string_view>& values, TRowPool* pool, std::string_view readable) {
    size_t texts = 0;
    for (const auto& v : values) texts += v.size();
    const bool wideNext = texts > kNarrowLimit;
    const size_t offsetSize = wideNext ? sizeof(uint32_t) : sizeof(uint16_t);
    const size_t bytes = values.size() * offsetSize + texts;
    // Built apart and put in place afterwards, so values may point into this row.
    char* next = bytes == 0 ? nullptr : pool ? pool->Allocate(bytes) : new char[bytes];
    char* const ends = next;
    char* const textsBegin = ends + values.size() * offsetSize;
    // A pool's slack lets a text be copied as kSlack bytes whatever its length, the bytes past its
    // end written over by the next text: no branch on the length, which varies from text to text.
    const bool wholeWords = pool != nullptr && !readable.empty();
    const char* const readableBegin = readable.data();
    const char* const readableEnd = readable.data() + readable.size();
    const std::string_view* const views = values.data();
    const size_t slots = values.size();
    auto fill = [&](auto offset) {
        using Offset = decltype(offset);
        uint32_t end = 0;
        for (size_t i = 0; i < slots; ++i) {
            const std::string_view v = views[i];
            char* const to = textsBegin + end;
            if (wholeWords && v.size() <= TRowPool::kSlack && v.data() >= readableBegin &&
                v.data() + TRowPool::kSlack <= readableEnd) {
                char words[TRowPool::kSlack];
                std::memcpy(words, v.data(), sizeof words);
                std::memcpy(to, words, sizeof words);
            } else {
                CopyShort(to, v.data(), v.size());
            }
            end += uint32_t(v.size());
            const Offset stored = Offset(end);
            std::memcpy(ends + i * sizeof stored, &stored, sizeof stored);
        }
    };
    if (wideNext)
        fill(uint32_t());
    else
        fill(uint16_t());
    // The pool's blocks are held before this row lets go of what it held (they may be the same).
    TRowPool::TBlocks* const holds = pool != nullptr && next != nullptr ? pool->blocks : nullptr;
    if (holds) ++holds->holders;
    Release();
    data = next;
    count = uint32_t(values.size());
    wide = wideNext;
    pooled = holds;
}

std::string MergeNames(std::string_view first, std::string_view second) {
    first = TrimView(first);
    second = TrimView(second);
    std::string name(first);
    if (!first.empty() && !second.empty()) name += " - ";
    name += second;
    return name;
}

int64_t DigitsToInt(std::string_view text, int64_t defaultValue) {
    int64_t value = 0;
    bool any = false;
    for (const char c : text) {
        if (c < '0' || c > '9') continue;
        any = true;
        // Beyond 18 digits the number can only be a damaged value; it stops growing instead of overflowing.
        if (value < 100000000000000000LL) value = value * 10 + (c - '0');
    }
    return any ? value : defaultValue;
}

std::string DictValueText(const TBase& base, int k, std::string_view value, bool mail) {
    std::string result;
    if (value.empty()) return result;
    std::string collected;
    auto take = [&] {
        const int32_t n = ParseInteger(collected).value_or(0);
        collected.clear();
        if (n <= 0) return;
        // A number without an entry contributes nothing.
        const std::string* text = nullptr;
        if (k == 0) {
            if (size_t(n) < base.contacts.size())
                text = mail ? &base.contacts[size_t(n)].mail : &base.contacts[size_t(n)].name;
        } else if (k >= 1 && size_t(k) <= base.dictionaries.size()) {
            const auto& dict = base.dictionaries[size_t(k - 1)];
            if (size_t(n) < dict.size()) text = &dict[size_t(n)];
        }
        if (!text) return;
        if (!result.empty()) result += ", ";
        result += *text;
    };
    for (const char c : value) {
        if (c == ';')
            take();
        else if (c != ' ')
            collected.push_back(c);
    }
    take();
    return result;
}

} // namespace orvisto
