// The list written as CSV and JSON for other programs: fields quoted where a reader would split
// them, texts escaped, every byte valid UTF-8, and keys that never collide.
#include "output/ListExport.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace orvisto {
namespace {

// The separator passed in decides what needs quotes: "a,b" is quoted under a comma but stands bare
// under a semicolon. Inner quotes are doubled, outer spaces call for quotes too, and the stray
// byte C0 turns into one U+FFFD without causing any.
TEST(ListExport, CsvFieldsAreQuotedOnlyWhereAReaderWouldSplitThem) {
    const struct {
        std::string text;
        char separator;
        std::string field;
    } cases[] = {
        {"plain", ',', "plain"},
        {"", ',', ""},
        {"a,b", ',', "\"a,b\""},
        {"a,b", ';', "a,b"},
        {"a;b", ';', "\"a;b\""},
        {"tab\there", '\t', "\"tab\there\""},
        {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
        {"two\r\nlines", ',', "\"two\r\nlines\""},
        {" padded ", ',', "\" padded \""},
        {"Ёжик", ',', "Ёжик"},
        {"bad \xC0 byte", ',', "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.text, c.separator), c.field) << c.text;
}

// The literal comes back with its surrounding quotes. The NUL case passes the length 5, as the
// text would otherwise end at the zero byte. The cut sequence E2 82 gives two U+FFFD, one per
// byte.
TEST(ListExport, JsonStringsEscapeWhatJsonForbids) {
    const struct {
        std::string text;
        std::string literal;
    } cases[] = {
        {"plain", "\"plain\""},
        {"quote \" and \\", "\"quote \\\" and \\\\\""},
        {"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1f", "\"\\u001f\""},
        {"Звёздный «паром»", "\"Звёздный «паром»\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.literal);
}

// Titles that differ only in letter case share one count: Title, title, Title become Title, title
// (2), Title (3). An empty title is numbered at its first appearance, so it never gives an empty
// key.
TEST(ListExport, TitlesThatComeTwiceStayApart) {
    EXPECT_EQ(DistinctTitles({"Title", "title", "", "Year", "Title", "description"}),
              (std::vector<std::string>{"Title", "title (2)", " (2)", "Year", "Title (3)", "description"}));
}

TEST(ListExport, NoBaseGivesAnEmptyDocument) {
    QBuffer csv, json;
    csv.open(QIODevice::WriteOnly);
    json.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteListCsv({}, csv));
    EXPECT_TRUE(WriteListJson({}, json));
    // EF BB BF is the UTF-8 byte order mark, written even when there are no rows.
    EXPECT_EQ(csv.data().toStdString(), "\xEF\xBB\xBF");
    EXPECT_EQ(json.data().toStdString(), "[]\n");
    // A device that takes nothing reports the failure.
    QBuffer closed;
    EXPECT_FALSE(WriteListCsv({}, closed));
}

} // namespace
} // namespace orvisto
