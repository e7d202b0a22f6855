#pragma once
// Wildcard matching of a whole value against a pattern: "*" stands for any run of characters, "?" for
// exactly one character (a Unicode code point), case ignored by upper-casing both sides. There is no
// escape: a literal "*" or "?" in a value is matched only by a wildcard.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

// The upper-cased code points of a UTF-8 text, as UpperText would upper-case it, written into out.
// out's capacity is reused, so a pass over many values allocates only while the buffer grows; texts
// of Latin, Greek, Cyrillic and the other two-byte scripts are mapped per code point without Qt.
void UpperCodePoints(std::string_view text, std::u32string& out);

// A test on a UTF-8 text's bytes alone, before upper-casing it, that its upper case cannot hold one
// given code point: each byte is looked up in a table. Exact for texts of ASCII and well-formed
// two-byte sequences (Latin, Greek, Cyrillic and the other two-byte scripts); any other text may
// hold it. So it never turns away a text whose upper case holds the code point.
class TCodePointGate {
public:
    // Lets every text through.
    TCodePointGate() = default;
    explicit TCodePointGate(char32_t upper);

    bool MayHold(std::string_view text) const {
        if (open) return true;
        const size_t n = text.size();
        for (size_t i = 0; i < n; ++i) {
            // Eight ASCII bytes at a time while none of them is one looked for.
            while (wordScan && i + 8 <= n) {
                uint64_t word;
                std::memcpy(&word, text.data() + i, 8);
                if ((word & kHighBits) != 0 || HasByte(word, asciiFirst) || HasByte(word, asciiSecond)) break;
                i += 8;
            }
            if (i >= n) break;
            const unsigned char b = static_cast<unsigned char>(text[i]);
            switch (kinds[b]) {
            case kSkip:
                continue;
            case kLead: {
                if (i + 1 >= n) return true;
                const unsigned char c = static_cast<unsigned char>(text[i + 1]);
                if ((c & 0xC0) != 0x80) return true;
                if ((seconds[b - 0xC0] >> (c - 0x80)) & 1) return true;
                ++i;
                continue;
            }
            default:
                return true;
            }
        }
        return false;
    }

private:
    // What a byte at a character's start tells: nothing, a character that upper-cases to the code
    // point (or a text this test cannot judge), or the lead of a two-byte sequence.
    enum : uint8_t { kSkip, kMay, kLead };
    static constexpr uint64_t kLowBits = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;
    // A byte of word equals b (a word of ASCII bytes never holds 0x80).
    static bool HasByte(uint64_t word, uint8_t b) {
        const uint64_t x = word ^ (kLowBits * b);
        return ((x - kLowBits) & ~x & kHighBits) != 0;
    }
    bool open = true;
    // With at most two ASCII bytes looked for, words of ASCII bytes are tested whole.
    bool wordScan = false;
    uint8_t asciiFirst = 0x80, asciiSecond = 0x80;
    std::array<uint8_t, 256> kinds{};
    // For each lead byte 0xC0 to 0xDF: bit k set when continuation byte 0x80 + k completes a
    // character whose upper case holds the code point.
    std::array<uint64_t, 32> seconds{};
};

// The tests of a text's bytes for the first few different characters a match needs: a text that
// lacks any of them cannot match.
class TNeededCodePoints {
public:
    // Lets every text through.
    TNeededCodePoints() = default;
    // needed: upper-cased code points that every matching text holds in its upper case; with
    // wildcards, "*" and "?" among them need nothing.
    TNeededCodePoints(std::u32string_view needed, bool wildcards);

    bool MayMatch(std::string_view text) const {
        for (const TCodePointGate& gate : gates)
            if (!gate.MayHold(text)) return false;
        return true;
    }

private:
    std::vector<TCodePointGate> gates;
};

// A pattern prepared once and matched against many values. Matching takes at most
// O(value length * pattern length) steps and no recursion, whatever the stars.
class TWildPattern {
public:
    TWildPattern() = default;
    explicit TWildPattern(std::string_view pattern);

    // value must already be upper-cased (UpperCodePoints).
    bool Matches(std::u32string_view upperValue) const;
    // Upper-cases value into scratch first, unless its bytes already tell that it cannot match.
    bool Matches(std::string_view value, std::u32string& scratch) const;

private:
    // The pattern's first literal characters, which every matching value holds.
    TNeededCodePoints needed;
    // The upper-cased pattern with runs of stars inside it folded into one. A pattern ending in two or
    // more stars keeps the rule that those stars cannot match an empty rest of the value: that ending
    // is held as "?*".
    std::u32string tokens;
};

// True when the upper-cased value matches the upper-cased pattern as a whole. A trailing single "*"
// matches any rest of the value, the empty one included; a trailing run of two or more stars needs at
// least one character ("a**" matches "abc" but not "a"). An empty pattern matches only the empty value.
bool WildMatch(std::string_view value, std::string_view pattern);

} // namespace orvisto
