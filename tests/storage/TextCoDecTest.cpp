/*
 * Holds the text cipher to exact output with fixed vectors, then checks its tables, the shape of
 * its output, round trips, input that was never ciphered and decoding inside a caller's buffer.
 * The vectors matter because round trips alone could still pass after a table changed for both
 * directions. Ciphered text is two digits, the filler counts, followed by four table characters
 * for each three bytes.
 */
#include "storage/TextCoDec.h"

#include "TestSupport.h"

#include <set>

using namespace orvisto;
using TextCoDec::decode;
using TextCoDec::encode;

// Ciphered values are stored in every protected base: these vectors pin the three tables. If one of
// them fails, a table was changed and existing bases can no longer be read.
TEST(TextCoDec, PinnedVectors) {
    struct Case {
        // Strings built with an explicit length keep zero bytes, which a plain literal would cut
        // at the first one.
        std::string text, key, ciphered;
    };
    const Case cases[] = {
        {"A", "k", "71D88mD88-abbF"},
        {"Orvisto", "password", "11dW43ESD9ddB7"},
        {"12345678", "key", "01DIJaDIzqoaWF"},
        {"Ёжик в тумане", "секрет", "00DJUIEld9DdIG49d9ATEiDljWWbpUDlVa"},
        {std::string("a\0b\0", 4), "\x01\xff", "41GKGzAfl4RVVo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.text, c.key), c.ciphered) << c.text;
        // Decodes the written-out literal, not encode's result, so a mistake shared by both
        // directions can't cancel out.
        EXPECT_EQ(decode(c.ciphered, c.key), c.text) << c.text;
    }
}

TEST(TextCoDec, TablesAreValid) {
    // A set drops repeats, so equality with 0 to 7 shows that no value is missing.
    std::set<int> order(std::begin(TextCoDec::kByteOrder), std::end(TextCoDec::kByteOrder));
    std::set<int> rotation(std::begin(TextCoDec::kBitRotation), std::end(TextCoDec::kBitRotation));
    EXPECT_EQ(order, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rotation, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // A repeated character would stand for two values and could not be decoded, and the set would
    // then hold fewer than 64.
    std::set<unsigned char> chars(TextCoDec::kCharTable, TextCoDec::kCharTable + 64);
    EXPECT_EQ(chars.size(), 64u);
    // The shape test builds a string_view from the bare pointer, which reads up to this
    // terminator.
    EXPECT_EQ(TextCoDec::kCharTable[64], '\0');
    for (unsigned char c : chars) EXPECT_GT(c, 32) << "survives the INI store's trimming";
    for (unsigned char c : chars) EXPECT_NE(c, '=') << "keeps the name part of a line unambiguous";
}

TEST(TextCoDec, ShapeOfTheCipheredText) {
    struct Case {
        size_t length;
        const char* prefix;
        size_t cipheredLength;
    };
    // P8 fillers complete 8-byte blocks, then P3 fillers complete 3-byte groups.
    const Case cases[] = {{1, "71", 14},  {7, "11", 14},  {8, "01", 14}, {9, "72", 26},
                          {16, "02", 26}, {24, "00", 34}, {23, "10", 34}};
    // Length 9 takes 7 fillers to reach 16 bytes and 2 more to reach 18, which is six groups:
    // prefix 72 and 2 + 6 * 4 = 26 characters.
    for (const auto& c : cases) {
        const std::string ciphered = encode(std::string(c.length, 'x'), "key");
        EXPECT_EQ(ciphered.substr(0, 2), c.prefix) << c.length;
        EXPECT_EQ(ciphered.size(), c.cipheredLength) << c.length;
        for (size_t i = 2; i < ciphered.size(); ++i)
            EXPECT_NE(std::string_view(TextCoDec::kCharTable).find(ciphered[i]), std::string_view::npos);
    }
}

TEST(TextCoDec, RoundTrips) {
    std::string everyByte;
    for (int b = 255; b >= 0; --b) everyByte.push_back(char(b)); // ends with code 0
    const std::string texts[] = {
        everyByte,
        std::string(1, '\0'),
        std::string("abc\0\0\0", 6),
        std::string(8, '\0'),
        "Пинк Флойд — Тёмная сторона Луны",
        "日本語のテキスト 🎵",
        "x",
        std::string(1000, 'z'),
    };
    // The key of one zero byte is not the empty key, which would leave the text unciphered.
    const std::string keys[] = {"k", "a much longer key than the text itself", "ключ", std::string("\0", 1),
                                everyByte};
    for (const auto& key : keys)
        for (const auto& text : texts) {
            // Lengths 1 to 20 pad to 8, 16 or 24 bytes, so longer texts run through the second
            // counts 1, 2 and 0 and the first counts 0 to 7. A cut may split a UTF-8 character, as
            // the codec works on bytes.
            for (size_t len = 0; len <= std::min<size_t>(text.size(), 20); ++len) {
                const std::string part = text.substr(0, len);
                ASSERT_EQ(decode(encode(part, key), key), part) << len;
            }
            ASSERT_EQ(decode(encode(text, key), key), text);
        }
}

TEST(TextCoDec, SameInputSameOutput) {
    EXPECT_EQ(encode("same", "key"), encode("same", "key"));
    EXPECT_NE(encode("same", "key"), encode("same", "kez"));
}

TEST(TextCoDec, IdentityCasesAndForeignInput) {
    struct Case {
        const char* name;
        std::string text, key;
    };
    // "a1bcde" has 2 + 4 characters, so its length passes and the first character alone makes
    // decode return it unchanged.
    const Case unchanged[] = {
        {"empty key", "anything at all", ""},
        {"empty text", "", "key"},
        {"one character", "7", "key"},
        {"length 5 is not 2 + 4m", "12345", "key"},
        {"length 7 is not 2 + 4m", "1234567", "key"},
        {"first two not digits", "a1bcde", "key"},
        {"second not a digit", "1-bcde", "key"},
    };
    for (const auto& c : unchanged) EXPECT_EQ(decode(c.text, c.key), c.text) << c.name;
    EXPECT_EQ(encode("text", ""), "text");

    // Six digits have the ciphered shape and come back as other bytes, never a failure.
    EXPECT_NE(decode("123456", "key"), "123456");
    // Unchecked counts and characters outside the table decode to something, within bounds.
    for (const std::string odd : {"99~~~~", "99", "09\x01\x02\x03\x04", "90abcdabcd", "19!!!!"})
        EXPECT_LE(decode(odd, "key").size(), odd.size());
    // Decoding with the wrong key gives other text of the same length.
    const std::string ciphered = encode("secret value", "right");
    EXPECT_NE(decode(ciphered, "wrong"), "secret value");
}

TEST(TextCoDec, DecodeInPlaceMatchesDecode) {
    for (const std::string text : {"", "a", "Hello, world", "12345678", "Ёлка"}) {
        std::string buffer = encode(text, "key");
        // The call can't shrink the string through a raw pointer, so its returned length cuts off
        // the rest: 14 characters become 8 for "12345678".
        buffer.resize(TextCoDec::decodeInPlace(buffer.data(), buffer.size(), "key"));
        EXPECT_EQ(buffer, text);
    }
}
