#pragma once
// UTF-8 text helpers shared by the core: case-insensitive comparison with full Unicode upper-casing
// (ASCII fast path), trimming of control characters, and integer parsing.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace orvisto {

inline bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Upper case with the full Unicode mapping.
std::string UpperText(std::string_view s);

// Equal without regard to case, by upper-casing both.
bool SameTextFolded(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) {
    // Most comparisons in a base are of identical texts ("00017" against "00017").
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    return SameTextFolded(a, b);
}

// Leading and trailing characters with codes up to 32 removed.
inline std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// A signed decimal integer of 32 bits: an optional sign followed by at least one digit and nothing
// else. Anything else (blanks, overflow, hex) is not an integer.
std::optional<int32_t> ParseInteger(std::string_view s);

// Length in Unicode code points of a UTF-8 text.
size_t CodePointCount(std::string_view s);

}  // namespace orvisto
