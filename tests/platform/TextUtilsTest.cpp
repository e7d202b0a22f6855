#include "platform/TextUtils.h"

#include <gtest/gtest.h>

#include <string>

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
