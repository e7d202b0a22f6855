#pragma once
// UTF-8 text helpers shared by the core: case-insensitive comparison with full Unicode upper-casing
// (ASCII fast path), trimming of control characters, and integer parsing.

#include <cstdint>
#include <cstring>
#include <functional>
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

// Upper case of eight ASCII bytes at once: a byte from "a" to "z" loses 0x20. No byte carries
// into the next, since every byte is below 0x80.
inline uint64_t AsciiUpperWord(uint64_t x) {
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const uint64_t fromA = x + 0x1F1F1F1F1F1F1F1FULL; // high bit set from "a" (0x61) on
    const uint64_t pastZ = x + 0x0505050505050505ULL; // high bit set from "{" (0x7B) on
    return x - (((fromA & ~pastZ) & kHigh) >> 2);
}

// Equal case aside, for ASCII texts. Up to 16 bytes are taken as two overlapping words.
inline __attribute__((always_inline)) bool AsciiSameText(const char* a, const char* b, size_t n) {
    // Case only ever differs in bit 0x20, so any other differing bit settles it at once.
    auto sameWord = [](uint64_t x, uint64_t y) {
        return x == y || (((x ^ y) & ~0x2020202020202020ULL) == 0 && AsciiUpperWord(x) == AsciiUpperWord(y));
    };
    if (n >= 8) {
        uint64_t x, y;
        size_t i = 0;
        for (; i + 8 < n; i += 8) {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (!sameWord(x, y)) return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return sameWord(x, y);
    }
    if (n >= 4) {
        uint32_t x0, x1, y0, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&x1, a + n - 4, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&y1, b + n - 4, 4);
        return sameWord(uint64_t(x0) | uint64_t(x1) << 32, uint64_t(y0) | uint64_t(y1) << 32);
    }
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Equal without regard to case, by upper-casing both.
bool SameTextFolded(std::string_view a, std::string_view b);
// No byte of the short text (up to 16 bytes) is 0x80 or above.
inline bool IsShortAscii(const char* p, size_t n) {
    uint64_t x = 0;
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
        x = a | b;
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        x = a | b;
    } else {
        for (size_t i = 0; i < n; ++i) x |= static_cast<unsigned char>(p[i]);
    }
    return (x & 0x8080808080808080ULL) == 0;
}

inline bool SameText(std::string_view a, std::string_view b) {
    // Most comparisons in a base are of identical texts ("00017" against "00017").
    if (a.size() == b.size()) {
        if (SameBytes(a.data(), b.data(), a.size())) return true;
        // Two ASCII texts of one length are the same exactly when their ASCII upper cases are
        // (as the full comparison finds: other letters only ever come from bytes of 0x80 and above).
        if (a.size() <= 16 && IsShortAscii(a.data(), a.size()) && IsShortAscii(b.data(), b.size()))
            return AsciiSameText(a.data(), b.data(), a.size());
    }
    return SameTextFolded(a, b);
}

// Leading and trailing characters with codes up to 32 removed.
inline std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// ParseInteger for every text: signs, overflow and what is no integer.
std::optional<int32_t> ParseIntegerInFull(std::string_view s);

// A signed decimal integer of 32 bits: an optional sign followed by at least one digit and nothing
// else. Anything else (blanks, overflow, hex) is not an integer.
inline std::optional<int32_t> ParseInteger(std::string_view s) {
    // Up to nine digits and nothing else, what stored numbers mostly are, always fit: read here,
    // as passes over every record read several of them per record.
    if (s.empty() || s.size() > 9) return ParseIntegerInFull(s);
    int32_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return ParseIntegerInFull(s);
        value = value * 10 + (c - '0');
    }
    return value;
}

// Length in Unicode code points of a UTF-8 text.
size_t CodePointCount(std::string_view s);

// The ellipsis that ends a text cut to fit (U+2026).
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// text when textWidth(text) <= room; otherwise its longest prefix (whole code points) that fits
// with kEllipsis after it, followed by kEllipsis, so a cut text never reads as another value. With
// no room even for the ellipsis, the ellipsis alone.
std::string ElideToWidth(std::string text, int room, const std::function<int(std::string_view)>& textWidth);

} // namespace orvisto
