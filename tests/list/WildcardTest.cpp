#include "list/wildcard.h"

#include "platform/TextUtils.h"

#include "TestSupport.h"

#include <QString>

#include <random>
#include <string>
#include <vector>

using namespace orvisto;

namespace {

struct TWildCase {
    const char* value;
    const char* pattern;
    bool matches;
};

void PrintTo(const TWildCase& c, std::ostream* os) {
    *os << '"' << c.value << "\" against \"" << c.pattern << '"';
}

const TWildCase kCases[] = {
    // A single star matches everything, the empty value included.
    {"", "*", true},
    {"anything at all", "*", true},
    // An empty value matches nothing else; an empty pattern matches only the empty value.
    {"", "**", false},
    {"", "?", false},
    {"", "a*", false},
    {"", "", true},
    {"a", "", false},
    // The whole value must match: no implicit star at either end.
    {"ab", "ab", true},
    {"abc", "ab", false},
    {"xab", "ab", false},
    {"ab", "abc", false},
    // Stars at the end and at the start.
    {"AB", "ab*", true},
    {"abc", "ab*", true},
    {"ABXYZ", "ab*", true},
    {"xab", "ab*", false},
    {"ab", "*b", true},
    {"b", "*b", true},
    {"ba", "*b", false},
    // "?" is exactly one character.
    {"abc", "a?c", true},
    {"aXc", "a?c", true},
    {"ac", "a?c", false},
    {"abbc", "a?c", false},
    {"a", "?", true},
    {"ab", "?", false},
    {"ab", "??", true},
    {"abc", "a??", true},
    // Two stars at the end need at least one more character; one star does not.
    {"abc", "a**", true},
    {"ab", "a**", true},
    {"a", "a**", false},
    {"a", "a***", false},
    {"a", "a*", true},
    {"x", "**", true},
    // Several stars inside a pattern act as one.
    {"ab", "a**b", true},
    {"axxb", "a***b", true},
    {"", "**a", false},
    {"a", "**a", true},
    {"xaby", "*a*b*", true},
    {"ab", "*a*b*", true},
    {"ba", "*a*b*", false},
    {"mississippi", "m*iss*ppi", true},
    {"mississippi", "m*iss*ppix", false},
    {"abcabd", "*abd", true},
    {"aaab", "*aab", true},
    {"acdcb", "a*c?b", false},
    {"adceb", "*a*b", true},
    // "*" and "?" in a value are ordinary characters, matched only by a wildcard.
    {"a*c", "a*c", true},
    {"a?c", "a?c", true},
    {"a*", "a?", true},
    {"abc", "a\\*", false},
    // Case is ignored on both sides.
    {"Hello", "hELLO", true},
    {"hello", "H*O", true},
    {"Abc", "a?C", true},
    // Cyrillic letters, Ё and ё included; "?" takes one letter, not one byte.
    {"ПРИВЕТ", "привет", true},
    {"привет", "ПРИВЕТ", true},
    {"Привет", "п?ивет", true},
    {"привет", "п??ивет", false},
    {"ёлка", "ЁЛКА", true},
    {"ЁЛКА", "ёлка", true},
    {"ёлка", "?лка", true},
    {"ё", "??", false},
    {"елка", "ёлка", false},
    {"Ёжик в тумане", "*В ТУМАНЕ", true},
    {"Ёжик в тумане", "ёжик*", true},
    // Other scripts: Greek, accented Latin.
    {"αβγ", "ΑΒΓ", true},
    {"Éclair", "éCLAIR", true},
    {"über", "?BER", true},
    // Case folding beyond ASCII, where the first letter is looked for in the bytes before matching.
    {"ёлка", "Ё*", true},
    {"ЁЛКА", "*ё*", true},
    {"елка", "ё*", false},
    {"Straße", "*SS*", true},
    {"STRASSE", "*ß*", true},
    {"ſun", "s*", true},
    {"ⱥb", "Ⱥ?", true},
    {"xⱥ", "*ⱥ", true},
    {"Ωmega", "*ω*", true},
    {"Northern Records", "*о*е*", false}, // Latin letters that look like Cyrillic ones
    {"обмен", "*о*е*", true},
    {"abcdefghijklmnopq", "*Q", true},
    {"abcdefghijklmnopq", "Q*", false},
    {"abcdefghijklmnopq", "*?Q", true},
    {"\xd0\xd0x", "*x", true},
};

class WildMatchCases : public ::testing::TestWithParam<TWildCase> {};

TEST_P(WildMatchCases, GivesTheExpectedResult) {
    const TWildCase& c = GetParam();
    EXPECT_EQ(WildMatch(c.value, c.pattern), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Table, WildMatchCases, ::testing::ValuesIn(kCases));

// The matcher as the recursive definition states it, on upper-cased ASCII: the reference for the
// cross-check below.
bool ReferenceStep(const std::string& s, size_t i, const std::string& p, size_t j) {
    if (p.size() - j == 1 && p[j] == '*') return true;
    if (i == s.size() && j < p.size()) return false;
    if (i == s.size() && j == p.size()) return true;
    if (j == p.size()) return false;
    const char c = p[j];
    if (c == '*') return ReferenceStep(s, i, p, j + 1) || ReferenceStep(s, i + 1, p, j);
    if (c == '?') return ReferenceStep(s, i + 1, p, j + 1);
    return c == s[i] && ReferenceStep(s, i + 1, p, j + 1);
}

bool Reference(std::string value, std::string pattern) {
    for (char& c : value) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : pattern) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ReferenceStep(value, 0, pattern, 0);
}

TEST(WildMatch, AgreesWithTheRecursiveDefinitionOnShortTexts) {
    std::mt19937 random(20240611);
    const std::string valueLetters = "aAbB*?";
    const std::string patternLetters = "aAb**??";
    auto randomText = [&](const std::string& letters, size_t maxLength) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char& c : s) c = letters[random() % letters.size()];
        return s;
    };
    for (int k = 0; k < 20000; ++k) {
        const std::string value = randomText(valueLetters, 7);
        const std::string pattern = randomText(patternLetters, 6);
        ASSERT_EQ(WildMatch(value, pattern), Reference(value, pattern))
            << "value \"" << value << "\", pattern \"" << pattern << '"';
    }
}

TEST(WildMatch, PathologicalPatternEndsWithoutBlowingUp) {
    const std::string as(5000, 'a');
    EXPECT_FALSE(WildMatch(as, "*a*a*a*a*a*a*b"));
    EXPECT_TRUE(WildMatch(as, "*a*a*a*a*a*a*"));
    EXPECT_TRUE(WildMatch(as + "b", "*a*a*a*a*a*a*b"));
    EXPECT_FALSE(WildMatch(as, "*" + std::string(100, 'a') + "b*"));
    EXPECT_FALSE(WildMatch(as, std::string(2000, '*') + "b"));
}

TEST(WildMatch, LongValuesAndPatternsMatchInFull) {
    // Beyond a thousand characters nothing is cut: the last characters still decide.
    const std::string prefix(3000, 'x');
    EXPECT_TRUE(WildMatch(prefix + "end", "*end"));
    EXPECT_FALSE(WildMatch(prefix + "end", "*enD?"));
    EXPECT_FALSE(WildMatch(prefix + "end", prefix));
    EXPECT_TRUE(WildMatch(prefix + "end", prefix + "e?d"));
    EXPECT_FALSE(WildMatch(prefix, prefix + "x"));
    std::string cyrillic;
    for (int k = 0; k < 2000; ++k) cyrillic += "ж";
    EXPECT_TRUE(WildMatch(cyrillic + "Ё", "*ё"));
    EXPECT_TRUE(WildMatch(cyrillic, std::string(2000, '?')));
    EXPECT_FALSE(WildMatch(cyrillic, std::string(2001, '?')));
}

TEST(WildMatch, DamagedUtf8NeverCrashes) {
    EXPECT_TRUE(WildMatch("\xff\xfe\xc3", "*"));
    EXPECT_FALSE(WildMatch("\xff\xfe", ""));
    EXPECT_TRUE(WildMatch("ab\xd0", "ab*"));
    EXPECT_FALSE(WildMatch("ab", "ab*\xd0"));
}

TEST(WildPattern, PreparedPatternMatchesManyValues) {
    const TWildPattern pattern("*ё?");
    std::u32string scratch;
    EXPECT_TRUE(pattern.Matches("ЁЖ", scratch));
    EXPECT_TRUE(pattern.Matches("x ёx", scratch));
    EXPECT_FALSE(pattern.Matches("Ё", scratch));
    EXPECT_TRUE(pattern.Matches("ЁЁ", scratch));
}

// The per-code-point upper-casing must give exactly what UpperText gives, or a value would match in
// one filter mode and not in another.
std::u32string ViaUpperText(const std::string& text) {
    const QList<uint> ucs4 = QString::fromStdString(UpperText(text)).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

TEST(UpperCodePoints, AgreesWithUpperText) {
    std::u32string fast;
    for (char32_t cp = 1; cp < 0x3000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string text = QString::fromUcs4(&cp, 1).toStdString() + "a";
        UpperCodePoints(text, fast);
        ASSERT_EQ(fast, ViaUpperText(text)) << "code point " << uint32_t(cp);
    }
    for (const std::string text : {"Straße", "ﬁne", "ΐ", "ǰ", "ŉ", "ёЁ😀x", "mixed ж and ß", "\xd0"}) {
        UpperCodePoints(text, fast);
        EXPECT_EQ(fast, ViaUpperText(text)) << text;
    }
}

// The byte test before upper-casing may let any text through, but must never turn away one whose
// upper case holds its code point: whatever the script, multi-character upper cases (ß to SS),
// characters of three bytes whose upper case has two (ⱥ to Ⱥ), damaged bytes, and the character
// at every place of a text read eight bytes at a time.
TEST(CodePointGate, NeverTurnsAwayATextThatHoldsTheCodePoint) {
    const std::vector<char32_t> looked = {U'A', U'B',  U'S',   U'I',   U'N',  U'K',  U'0',
                                          U' ', U'*',  0x23A,  0x399,  0x41E, 0x401, 0x3A3,
                                          0xC9, 0x2BC, 0x2C6F, 0xFFFD, 0x1E9E};
    std::vector<std::string> texts = {"",
                                      "a",
                                      "ab",
                                      "Northern Records",
                                      "Мелодия Studio 2, подарок",
                                      "\xff\xfe",
                                      "ab\xd0",
                                      "\xd0",
                                      "\xc0\x80",
                                      "\x80"
                                      "abc",
                                      "abc\xe2\x82",
                                      "abcdefgh\xd0\x20",
                                      "Straße",
                                      "ſ",
                                      "ŉ",
                                      "ı",
                                      "ⱥ",
                                      "ɐ",
                                      "ﬁ",
                                      "😀"};
    // Every character of one or two bytes, alone and at each place among ASCII filler.
    for (char32_t cp = 1; cp < 0x800; ++cp) {
        const std::string c = QString::fromUcs4(&cp, 1).toStdString();
        texts.push_back(c);
        for (size_t place = 0; place <= 17; place += 3)
            texts.push_back(std::string(place, 'x') + c + std::string(17 - place, 'y'));
    }
    std::u32string upper;
    for (const char32_t cp : looked) {
        const TCodePointGate gate(cp);
        size_t turnedAway = 0;
        for (const std::string& text : texts) {
            UpperCodePoints(text, upper);
            const bool holds = upper.find(cp) != std::u32string::npos;
            if (holds) {
                ASSERT_TRUE(gate.MayHold(text)) << "code point " << uint32_t(cp) << " in \"" << text << '"';
            }
            if (!gate.MayHold(text)) ++turnedAway;
        }
        // The test does its work: most texts that lack the code point are turned away (but for the
        // replacement character, which damaged bytes read as: every text may hold that).
        if (cp == 0xFFFD)
            EXPECT_EQ(turnedAway, 0u);
        else
            EXPECT_GT(turnedAway, texts.size() / 2) << "code point " << uint32_t(cp);
    }
    EXPECT_TRUE(TCodePointGate().MayHold("anything"));
}

TEST(UpperCodePoints, ReusesTheBufferAndClearsIt) {
    std::u32string out = U"left over";
    UpperCodePoints("ab", out);
    EXPECT_EQ(out, U"AB");
    UpperCodePoints("", out);
    EXPECT_TRUE(out.empty());
}

} // namespace
