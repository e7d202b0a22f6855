#include "platform/TextUtils.h"

#include <QString>

#include <vector>

namespace orvisto {

std::string UpperText(std::string_view s) {
    if (IsAscii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return out;
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUpper().toStdString();
}

bool SameTextFolded(std::string_view a, std::string_view b) {
    // Byte by byte while both sides are ASCII: a difference there settles it, because everything
    // before it was equal. Only a text with other letters needs the full Unicode comparison.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if ((x | y) & 0x80) return UpperText(a) == UpperText(b);
        const unsigned char ux = x >= 'a' && x <= 'z' ? x - 32 : x;
        const unsigned char uy = y >= 'a' && y <= 'z' ? y - 32 : y;
        if (ux != uy) return false;
    }
    if (a.size() == b.size()) return true;
    // An equal start and different lengths: only a letter whose upper case is longer (like "ß")
    // could make them equal.
    return !(IsAscii(a) && IsAscii(b)) && UpperText(a) == UpperText(b);
}

std::optional<int32_t> ParseIntegerInFull(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > int64_t(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return int32_t(value);
}

size_t CodePointCount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string ElideToWidth(std::string text, int room, const std::function<int(std::string_view)>& textWidth) {
    if (text.empty() || textWidth(text) <= room) return text;
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    // Widths grow with the prefix, so the longest prefix that fits is found by halving rather than
    // by measuring once per dropped character.
    auto fits = [&](size_t n) {
        std::string candidate = text.substr(0, starts[n]);
        candidate += kEllipsis;
        return textWidth(candidate) <= room;
    };
    size_t lo = 0, hi = starts.size() - 1; // prefix lengths in code points, the whole text excluded
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    text.resize(starts[lo]);
    text += kEllipsis;
    return text;
}

} // namespace orvisto
