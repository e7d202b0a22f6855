#include "platform/TextUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

using namespace orvisto;

// Case-insensitive equality: the short ASCII path must agree with the full Unicode comparison.
TEST(TextUtils, SameTextWithoutRegardToCase) {
    struct TCase {
        const char* a;
        const char* b;
        bool same;
    };
    const TCase cases[] = {
        {"", "", true},
        {"00017", "00017", true},
        {"00017", "00018", false},
        {"Common", "COMMON", true},
        {"Col1", "col1", true},
        {"Col1", "Col2", false},
        {"a", "A", true},
        {"[", "{", false}, // differ only in bit 0x20, yet no letters
        {"@", "`", false},
        {"abcdefghijklmnop", "ABCDEFGHIJKLMNOP", true},   // 16 bytes
        {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", true}, // 17 bytes
        {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPR", false},
        {"Ключ", "КЛЮЧ", true},
        {"Ключ", "Клюю", false},
        {"ıd", "ID", true}, // dotless i: its upper case is I
        {"Id", "ıd", true},
        {"straße", "STRASSE", true}, // the upper case of ß is SS
        {"Key", "Keys", false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

// Short plain digit texts take a quick path; every other text the full one. Both must agree on
// where a text stops being an integer.
TEST(TextUtils, ParseIntegerAcceptsOnlyASignAndDigitsWithinThirtyTwoBits) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"45000", 45000},
        {"123456789", 123456789},   // nine digits: the quick path's longest
        {"1234567890", 1234567890}, // ten: the full path
        {"000000000012", 12},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"99999999999", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"-1", -1},
        {"+5", 5},
        {"-0", 0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12a", std::nullopt},
        {"1-2", std::nullopt},
        {"0x10", std::nullopt},
        {"١٢", std::nullopt}, // digits of another script
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseInteger(text), expected) << '"' << text << '"';
}
