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

// n bytes at a and b are the same. Names and keys are short, so up to 16 bytes are compared as
// two overlapping words each instead of through a call to memcmp.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 4) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        if (n >= 8) {
            uint64_t a0, a1, b0, b1;
            std::memcpy(&a0, a, 8);
            std::memcpy(&b0, b, 8);
            std::memcpy(&a1, a + n - 8, 8);
            std::memcpy(&b1, b + n - 8, 8);
            return ((a0 ^ b0) | (a1 ^ b1)) == 0;
        }
        uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n == 0) return true;
    return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

// Equal without regard to case, by upper-casing both.
bool SameTextFolded(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) {
    // Most comparisons in a base are of identical texts ("00017" against "00017").
    if (a.size() == b.size() && SameBytes(a.data(), b.data(), a.size())) return true;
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
