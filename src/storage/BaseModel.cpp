#include "storage/BaseModel.h"

#include "platform/TextUtils.h"

namespace orvisto {

void TRow::Set(size_t slot, std::string_view value) {
    const uint32_t begin = slot == 0 ? 0 : slotEnds[slot - 1];
    const uint32_t end = slotEnds[slot];
    const int64_t delta = int64_t(value.size()) - int64_t(end - begin);
    data.replace(begin, end - begin, value);
    for (size_t i = slot; i < slotEnds.size(); ++i) slotEnds[i] = uint32_t(int64_t(slotEnds[i]) + delta);
}

void TRow::Resize(size_t count) {
    if (count < slotEnds.size()) {
        data.resize(count == 0 ? 0 : slotEnds[count - 1]);
        slotEnds.resize(count);
    } else {
        slotEnds.resize(count, uint32_t(data.size()));
    }
}

void TRow::Assign(const std::vector<std::string_view>& values) {
    size_t total = 0;
    for (const auto& v : values) total += v.size();
    data.clear();
    data.reserve(total);
    slotEnds.clear();
    slotEnds.reserve(values.size());
    for (const auto& v : values) Append(v);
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
