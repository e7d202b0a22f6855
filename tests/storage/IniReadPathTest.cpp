// Reads in file order take a short path (the cursor's line, then the next one); these cases are the
// ones where that path must give way to the full search order, and the decoder's odd lengths.
#include "storage/MyIniFiles.h"
#include "storage/TextCoDec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvisto;

namespace {

struct TRead {
    const char* section;
    const char* key;
    const char* expected; // "<none>": the default
    size_t keyCursor;
};

struct TReadCase {
    const char* name;
    const char* document;
    std::vector<TRead> reads;
};

} // namespace

TEST(IniReadPath, ReadsInSequenceKeepTheSearchOrder) {
    const std::vector<TReadCase> cases = {
        {"the cursor's line matches case aside before the next line's exact spelling",
         "[S]\r\ncol1=a\r\nCOL1=b\r\n",
         {{"S", "col1", "a", 0}, {"S", "COL1", "a", 0}}},
        {"a line with blanks around = after a plain one",
         "[S]\r\nA=1\r\n B = 2\r\nC=3\r\n",
         {{"S", "A", "1", 0}, {"S", "B", " 2", 1}, {"S", "C", "3", 2}}},
        {"a key with blanks is never the exact spelling of a trimmed name",
         "[S]\r\nA=1\r\n B=2\r\n",
         {{"S", "A", "1", 0}, {"S", " B", "<none>", 0}, {"S", "B", "2", 1}}},
        {"letters outside ASCII compare with the full upper case",
         "[S]\r\nстрока=1\r\nСТРОКА=2\r\nk=3\r\n",
         {{"S", "строка", "1", 0}, {"S", "СТРОКА", "1", 0}, {"S", "k", "3", 2}}},
        {"a name that upper-cases to a longer text",
         "[S]\r\nx=0\r\nstraße=1\r\nSTRASSE=2\r\n",
         {{"S", "x", "0", 0}, {"S", "STRASSE", "1", 1}}},
        {"long names, equal case aside",
         "[S]\r\nAVeryLongKeyName_Number1=x\r\nAVeryLongKeyName_number1=y\r\nAVeryLongKeyName_Number2=z\r\n",
         {{"S", "AVeryLongKeyName_Number1", "x", 0},
          {"S", "AVeryLongKeyName_number1", "x", 0},
          {"S", "AVeryLongKeyName_Number2", "z", 2}}},
        {"the next line wraps round to the first",
         "[S]\r\nA=1\r\nB=2\r\n",
         {{"S", "B", "2", 1}, {"S", "A", "1", 0}, {"S", "B", "2", 1}}},
        {"a CR inside a line splits it", "[S]\r\nA=1\rB=2\r\n", {{"S", "A", "1", 0}, {"S", "B", "2", 1}}},
        {"a section matched case aside keeps its own cursor",
         "[Sec]\r\nA=1\r\nB=2\r\n[SEC]\r\nA=3\r\n",
         {{"Sec", "B", "2", 1}, {"SEC", "A", "1", 0}}},
        {"a duplicate key is found at its first line from the cursor on",
         "[S]\r\nA=1\r\nB=2\r\nA=3\r\n",
         {{"S", "A", "1", 0}, {"S", "B", "2", 1}, {"S", "A", "3", 2}, {"S", "A", "3", 2}}},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile ini;
        ini.LoadFromBytes(c.document);
        for (const TRead& r : c.reads) {
            SCOPED_TRACE(std::string(r.section) + "/" + r.key);
            EXPECT_EQ(ini.ReadString(r.section, r.key, "<none>"), r.expected);
            EXPECT_EQ(ini.Cursor().key, r.keyCursor);
        }
    }
}

TEST(IniReadPath, WrittenRenamedAndDeletedLinesAtTheCursor) {
    TIniFile ini;
    ini.LoadFromBytes("[S]\r\nA=1\r\nB=2\r\nC=3\r\n");
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
    ini.DeleteKey("S", "A");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "2");
    ini.RenameKey("S", "B", "c"); // now "c=2" ahead of "C=3"
    EXPECT_EQ(ini.ReadString("S", "C", ""), "2");
    EXPECT_EQ(ini.Cursor().key, 1u);
    ini.WriteString("S", "D", "4");
    EXPECT_EQ(ini.ReadString("S", "d", ""), "4");
    EXPECT_EQ(ini.Cursor().key, 3u);
    EXPECT_EQ(ini.ReadString("S", "A", "gone"), "gone");
}

TEST(IniReadPath, DecodingTextsOfEveryLength) {
    // Texts of cipher shape that no encoding produced: fewer bytes than a block, and a block plus
    // a part; their results are pinned, like those of real ciphered values.
    const struct {
        const char* text;
        std::string plain;
    } cases[] = {
        {"00dE2t", std::string("\x73\x73\x7a", 3)},
        {"01dE2tdE2t", std::string("\x73\x73\x7a\x70\x73", 5)},
        {"93dE2taIkXj9vTl_fP", ""},
        {"00Wg3woDQZBc0SA41nRUsu",
         std::string("\x2e\x3a\xa0\x7b\x74\x63\x04\x76\x68\x26\x9e\x6b\xd9\x73\x7a", 15)},
        {"12~~~~", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextCoDec::decode(c.text, "pass"), c.plain);
    }
    // The key walk continues across blocks for every key length, short and long.
    for (const std::string key : {"k", "seven77", "eight888", "a key longer than sixteen bytes"}) {
        for (size_t n = 0; n < 40; ++n) {
            std::string text;
            for (size_t i = 0; i < n; ++i) text.push_back(char(i * 37 + 11));
            EXPECT_EQ(TextCoDec::decode(TextCoDec::encode(text, key), key), text) << key << " " << n;
        }
    }
}
