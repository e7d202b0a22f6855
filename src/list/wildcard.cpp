#include "list/wildcard.h"

#include "platform/TextUtils.h"

#include <QList>
#include <QString>

#include <array>

namespace orvisto {

namespace {

constexpr char32_t kStar = U'*';
constexpr char32_t kAnyOne = U'?';
constexpr char32_t kReplacement = 0xFFFD;

// Code points below this bound are one or two UTF-8 bytes; their upper case is taken from a table.
constexpr char32_t kTableLimit = 0x800;
// Marks a code point whose upper case is more than one code point (German sharp s becomes "SS"):
// such a text goes the whole way through UpperText.
constexpr char32_t kNotSingle = 0xFFFFFFFF;

// Built from QString::toUpper itself, so the per-code-point path gives exactly what UpperText gives.
// Unicode's locale-free upper-casing has no context rules, so mapping one code point at a time is
// the same as mapping the whole text.
const std::array<char32_t, kTableLimit>& UpperTable() {
    static const std::array<char32_t, kTableLimit> table = [] {
        std::array<char32_t, kTableLimit> t{};
        for (char32_t cp = 0; cp < kTableLimit; ++cp) {
            const QString upper = QString(QChar(char16_t(cp))).toUpper();
            if (upper.size() == 1)
                t[cp] = upper[0].unicode();
            else if (upper.size() == 2 && upper[0].isHighSurrogate() && upper[1].isLowSurrogate())
                t[cp] = QChar::surrogateToUcs4(upper[0], upper[1]);
            else
                t[cp] = kNotSingle;
        }
        return t;
    }();
    return table;
}

// Decodes UTF-8; a malformed sequence becomes one replacement character per byte it spoils.
void DecodeUtf8(std::string_view s, std::u32string& out) {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0, minimum = 0;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2, cp = b & 0x1F, minimum = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, cp = b & 0x0F, minimum = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, cp = b & 0x07, minimum = 0x10000;
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (valid) {
            out.push_back(cp);
            i += length;
        } else {
            out.push_back(kReplacement);
            ++i;
        }
    }
}

// The fast path: every character one or two bytes with a single-code-point upper case.
bool UpperShortCodePoints(std::string_view s, std::u32string& out) {
    const auto& table = UpperTable();
    const size_t n = s.size();
    // At most one code point per byte: written in place, the length set at the end.
    out.resize(n);
    char32_t* const o = out.data();
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        if (b < 0x80) {
            o[k++] = b >= 'a' && b <= 'z' ? char32_t(b - 'a' + 'A') : char32_t(b);
            continue;
        }
        if (b < 0xC2 || b > 0xDF || i + 1 >= n) return false;
        const unsigned char c = static_cast<unsigned char>(s[i + 1]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (char32_t(b & 0x1F) << 6) | (c & 0x3F);
        ++i;
        const char32_t upper = table[cp];
        if (upper == kNotSingle) return false;
        o[k++] = upper;
    }
    out.resize(k);
    return true;
}

} // namespace

TCodePointGate::TCodePointGate(char32_t upper) {
    // Malformed bytes read as the replacement character: every text may hold that one.
    if (upper == kReplacement) return;
    open = false;
    const auto& table = UpperTable();
    // The upper case of code points below kTableLimit, the ones a byte or two encode; the few
    // that become several code points are asked of Qt, as UpperText does.
    auto upperHolds = [&](char32_t cp) {
        if (table[cp] != kNotSingle) return table[cp] == upper;
        const QString cased = QString(QChar(char16_t(cp))).toUpper();
        for (const auto u : cased.toUcs4())
            if (char32_t(u) == upper) return true;
        return false;
    };
    // Bytes 0x80 to 0xBF cannot start a character, 0xC0 and 0xC1 start only overlong forms, and
    // from 0xE0 on a character has three or four bytes: such texts are let through.
    for (size_t b = 0x80; b < 0x100; ++b) kinds[b] = kMay;
    int asciiCount = 0;
    for (char32_t cp = 0; cp < 0x80; ++cp) {
        kinds[cp] = upperHolds(cp) ? kMay : kSkip;
        if (kinds[cp] == kMay && asciiCount++ < 2) (asciiCount == 1 ? asciiFirst : asciiSecond) = uint8_t(cp);
    }
    wordScan = asciiCount <= 2;
    for (size_t b = 0xC2; b < 0xE0; ++b) kinds[b] = kLead;
    for (char32_t cp = 0x80; cp < kTableLimit; ++cp)
        if (upperHolds(cp)) seconds[size_t(cp >> 6)] |= uint64_t(1) << (cp & 0x3F);
}

TNeededCodePoints::TNeededCodePoints(std::u32string_view needed, bool wildcards) {
    // A few are enough to turn away most texts; each costs a look at the text's bytes.
    constexpr size_t kMostGates = 3;
    std::u32string taken;
    for (const char32_t c : needed) {
        if (wildcards && (c == kStar || c == kAnyOne)) continue;
        if (taken.find(c) != std::u32string::npos) continue;
        taken.push_back(c);
        gates.emplace_back(c);
        if (gates.size() == kMostGates) break;
    }
}

void UpperCodePoints(std::string_view text, std::u32string& out) {
    out.clear();
    if (UpperShortCodePoints(text, out)) return;
    out.clear();
    DecodeUtf8(UpperText(text), out);
}

TWildPattern::TWildPattern(std::string_view pattern) {
    std::u32string upper;
    UpperCodePoints(pattern, upper);
    tokens.reserve(upper.size() + 1);
    size_t trailingStars = 0;
    for (const char32_t c : upper) {
        if (c == kStar) {
            ++trailingStars;
            if (trailingStars > 1) continue; // inside a pattern, "**" means what "*" means
        } else {
            trailingStars = 0;
        }
        tokens.push_back(c);
    }
    // Two or more stars at the end cannot match where the value ends: at least one more character.
    if (trailingStars >= 2) {
        tokens.back() = kAnyOne;
        tokens.push_back(kStar);
    }
    needed = TNeededCodePoints(tokens, true);
}

bool TWildPattern::Matches(std::u32string_view value) const {
    // Greedy matching that, on a mismatch, lets only the latest star take one more character. Going
    // back to an earlier star can never help: whatever it would let the later parts match, the later
    // star can match as well. So each star position is resumed at most once per value position.
    const size_t n = value.size(), m = tokens.size();
    constexpr size_t kNone = size_t(-1);
    size_t i = 0, j = 0, starToken = kNone, starValue = 0;
    while (i < n) {
        if (j < m && tokens[j] == kStar) {
            starToken = j++;
            starValue = i;
        } else if (j < m && (tokens[j] == kAnyOne || tokens[j] == value[i])) {
            ++i;
            ++j;
        } else if (starToken != kNone) {
            j = starToken + 1;
            i = ++starValue;
        } else {
            return false;
        }
    }
    while (j < m && tokens[j] == kStar) ++j;
    return j == m;
}

bool TWildPattern::Matches(std::string_view value, std::u32string& scratch) const {
    if (!needed.MayMatch(value)) return false;
    UpperCodePoints(value, scratch);
    return Matches(std::u32string_view(scratch));
}

bool WildMatch(std::string_view value, std::string_view pattern) {
    std::u32string scratch;
    return TWildPattern(pattern).Matches(value, scratch);
}

} // namespace orvisto
