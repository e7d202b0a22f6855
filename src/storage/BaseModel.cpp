#include "storage/BaseModel.h"

#include "platform/TextUtils.h"

#include <algorithm>

namespace orvisto {

std::vector<std::string_view> TRow::Views(size_t first, size_t last) const {
    std::vector<std::string_view> views;
    views.reserve(last - first + 1);
    for (size_t i = first; i < last; ++i) views.push_back((*this)[i]);
    return views;
}

void TRow::Set(size_t slot, std::string_view value) {
    const uint32_t begin = slot == 0 ? 0 : EndOf(slot - 1);
    const uint32_t end = EndOf(slot);
    if (!wide && TextsSize() - (end - begin) + value.size() > kNarrowLimit) {
        // The offsets must widen: the row is built again (Assign copes with views into this row).
        std::vector<std::string_view> views = Views(0, count);
        views[slot] = value;
        Assign(views);
        return;
    }
    const uint32_t delta = uint32_t(value.size()) - (end - begin);  // wraps round when the text shrinks
    // replace copes with a value that lies in this row's own buffer.
    data.replace(TextsBegin() + begin, end - begin, value.data(), value.size());
    for (size_t i = slot; i < count; ++i) SetEnd(i, EndOf(i) + delta);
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

void TRow::Assign(const std::vector<std::string_view>& values) {
    size_t texts = 0;
    for (const auto& v : values) texts += v.size();
    const bool wideNext = texts > kNarrowLimit;
    const size_t offsetSize = wideNext ? sizeof(uint32_t) : sizeof(uint16_t);
    // Built apart and moved in, so values may point into this row.
    std::string next(values.size() * offsetSize + texts, '\0');
    char* const ends = next.data();
    char* const textsBegin = ends + values.size() * offsetSize;
    auto fill = [&](auto offset) {
        using Offset = decltype(offset);
        uint32_t end = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string_view v = values[i];
            if (!v.empty()) std::memcpy(textsBegin + end, v.data(), v.size());
            end += uint32_t(v.size());
            const Offset stored = Offset(end);
            std::memcpy(ends + i * sizeof stored, &stored, sizeof stored);
        }
    };
    if (wideNext) fill(uint32_t());
    else fill(uint16_t());
    data = std::move(next);
    count = uint32_t(values.size());
    wide = wideNext;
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
            if (size_t(n) < base.contacts.size()) text = mail ? &base.contacts[size_t(n)].mail : &base.contacts[size_t(n)].name;
        } else if (k >= 1 && size_t(k) <= base.dictionaries.size()) {
            const auto& dict = base.dictionaries[size_t(k - 1)];
            if (size_t(n) < dict.size()) text = &dict[size_t(n)];
        }
        if (!text) return;
        if (!result.empty()) result += ", ";
        result += *text;
    };
    for (const char c : value) {
        if (c == ';') take();
        else if (c != ' ') collected.push_back(c);
    }
    take();
    return result;
}

}  // namespace orvisto
