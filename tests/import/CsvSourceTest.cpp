/*
 * Runs the CSV reader at three levels: text whose separator and header setting are given, raw
 * bytes whose encoding, separator and header are detected, and files, which may also be refused
 * before they are parsed. The outcome lands in a TSourceTable, which carries the titles and rows
 * and also what was found or lost on the way, such as the encoding, damaged characters and cut
 * cells. The parsers for single dates, times and digit strings are checked here too. Most tests
 * loop over named cases, and the name is printed when a check fails.
 */
#include "import/CsvSource.h"

#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace orvisto;
using namespace orvisto::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Puts the titles back above the rows, so a case can list the whole source whichever way the
// header was read. The flag must be asked first, because titles are filled even for a table
// without a header row.
Rows AllRows(const TSourceTable& t) {
    Rows rows;
    if (t.headerRow) rows.push_back(t.titles);
    rows.insert(rows.end(), t.rows.begin(), t.rows.end());
    return rows;
}

} // namespace

// A quote opens a quoted field only at the start of the field, so 5" disc keeps its quote as text.
// An empty line gives no row, while a line of two commas gives one row of three empty fields.
TEST(CsvSource, QuotedFieldsAsRfc4180) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    } cases[] = {
        {"plain", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"no end of line", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\r\n", {{"say \"hi\"", "x"}}},
        {"separator inside quotes", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"line break inside quotes", "\"one\r\ntwo\",x\r\ny,z\r\n", {{"one\r\ntwo", "x"}, {"y", "z"}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"empty lines skipped", "a\n\n\nb\n", {{"a"}, {"b"}}},
        {"quoted empty field", "\"\",x\n", {{"", "x"}}},
        {"lone CR ends a line", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"quote inside an unquoted field", "5\" disc,x\n", {{"5\" disc", "x"}}},
    };
    for (const Case& c : cases) {
        TSourceTable table;
        ASSERT_EQ(ReadCsvText(c.text, ',', false, table), TSourceError::None) << c.name;
        EXPECT_EQ(AllRows(table), c.rows) << c.name;
        EXPECT_FALSE(table.unterminatedQuote) << c.name;
    }
    TSourceTable open;
    // A quote left open is no error: the field takes everything to the end of the text, line ends
    // included, so the second line never becomes a row. Only the flag tells the caller.
    ASSERT_EQ(ReadCsvText("a,\"never closed\nb\n", ',', false, open), TSourceError::None);
    EXPECT_TRUE(open.unterminatedQuote);
    EXPECT_EQ(AllRows(open), (Rows{{"a", "never closed\nb\n"}}));
}

// Samples in UTF-16 are built with an explicit length, since their zero bytes would end a plain
// literal. One bad byte among good UTF-8 letters does not turn the guess to a single-byte
// encoding; it is replaced by U+FFFD and counted. The lone surrogate D800 costs one mark and the x
// after it survives, and so does a last byte without its pair.
TEST(CsvSource, EncodingDetectedAndDecoded) {
    struct Case {
        const char* name;
        std::string bytes;
        TSourceEncoding encoding;
        std::string text;
        int64_t invalid;
    } cases[] = {
        {"ascii", "abc", TSourceEncoding::Utf8, "abc", 0},
        {"utf-8", "\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f", TSourceEncoding::Utf8, "Песня", 0},
        {"utf-8 with mark", "\xef\xbb\xbfJos\xc3\xa9", TSourceEncoding::Utf8Bom, "José", 0},
        {"utf-16 le", std::string("\xff\xfe\x1f\x04\x35\x04!\0", 8), TSourceEncoding::Utf16LE, "Пе!", 0},
        {"utf-16 be", std::string("\xfe\xff\0a\xd8\x3d\xde\x00", 8), TSourceEncoding::Utf16BE, "a😀", 0},
        {"windows-1251", "\xcf\xe5\xf1\xed\xff \xb9 5, \xa8\xeb\xea\xe0", TSourceEncoding::Windows1251,
         "Песня № 5, Ёлка", 0},
        {"latin-1", "Caf\xe9, na\xefve, \xe0 la carte", TSourceEncoding::Latin1, "Café, naïve, à la carte",
         0},
        {"utf-8 with a damaged byte", "\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f \xff ok",
         TSourceEncoding::Utf8, "Песня \xef\xbf\xbd ok", 1},
        {"unpaired surrogate", std::string("\xff\xfe\x00\xd8x\0", 6), TSourceEncoding::Utf16LE,
         "\xef\xbf\xbdx", 1},
        {"odd utf-16 byte", std::string("\xff\xfex\0y", 5), TSourceEncoding::Utf16LE, "x\xef\xbf\xbd", 1},
        {"1251 hole", "\xcf\xe5\x98", TSourceEncoding::Windows1251, "Пе\xef\xbf\xbd", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectEncoding(c.bytes), c.encoding) << c.name;
        int64_t invalid = 0;
        EXPECT_EQ(DecodeToUtf8(c.bytes, c.encoding, invalid), c.text) << c.name;
        EXPECT_EQ(invalid, c.invalid) << c.name;
    }
    // Overlong forms and encoded surrogates are no UTF-8.
    int64_t invalid = 0;
    EXPECT_EQ(DecodeToUtf8("\xc0\xaf|\xed\xa0\x80", TSourceEncoding::Utf8, invalid),
              "\xef\xbf\xbd\xef\xbf\xbd|\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    // Each byte of a bad sequence is replaced and counted by itself: C0 AF gives two marks, ED A0
    // 80 three, and 2 + 3 = 5. The bar between them shows that decoding picks up again at the next
    // good byte.
    EXPECT_EQ(invalid, 5);
}

// The first row passes for titles unless it holds a number, a date, an empty cell or a value that
// comes again below it in the same column. Separators inside quotes are left out of the guess, so
// the semicolons in "a;b;c" do not outweigh the single comma.
TEST(CsvSource, SeparatorAndHeaderDetected) {
    struct Case {
        const char* name;
        std::string text;
        char separator;
        bool header;
    } cases[] = {
        {"comma", "Artist,Title,Year\nA,B,1999\nC,D,2001\n", ',', true},
        {"semicolon with commas in values", "Artist;Title\nSmith, J.;Songs, vol. 2\nX;Y\n", ';', true},
        {"tab", "Artist\tTitle\nA, B\tC\n", '\t', true},
        {"no header: numbers in the first row", "A,1999\nB,2001\n", ',', false},
        {"no header: first row repeats below", "Rock,x\nRock,y\n", ',', false},
        {"no header: empty title", "Artist,,Year\nA,B,1\n", ',', false},
        {"no header: dates", "Luna;03.01.2024\nWren;04.01.2024\n", ';', false},
        {"quoted separators do not count", "\"a;b;c\",x\n\"d;e\",y\n", ',', true},
    };
    for (const Case& c : cases) {
        TSourceTable table;
        // Empty options leave both the separator and the header row to detection.
        ASSERT_EQ(ReadCsvBytes(c.text, {}, table), TSourceError::None) << c.name;
        EXPECT_EQ(table.separator, c.separator) << c.name;
        EXPECT_EQ(table.headerRow, c.header) << c.name;
    }
    // The user's choice holds over what the text looks like.
    TSourceTable chosen;
    TCsvOptions options;
    options.separator = ';';
    options.headerRow = false;
    ASSERT_EQ(ReadCsvBytes("Artist,Title\nA,B\n", options, chosen), TSourceError::None);
    // Split at semicolons, neither line breaks up, so both stay whole as rows of one field. The
    // titles still get one entry, as wide as the rows.
    EXPECT_EQ(chosen.rows.size(), 2u);
    EXPECT_EQ(chosen.rows[0], (std::vector<std::string>{"Artist,Title"}));
    ASSERT_EQ(chosen.titles.size(), 1u);
}

TEST(CsvSource, CyrillicWindows1251File) {
    TSourceTable table;
    ASSERT_EQ(ReadCsvFile(Fixture("import/cyrillic-1251.csv"), {}, table), TSourceError::None);
    EXPECT_EQ(table.encoding, TSourceEncoding::Windows1251);
    EXPECT_EQ(table.separator, ';');
    EXPECT_EQ(table.titles, (std::vector<std::string>{"Artist", "Title", "Genre"}));
    // The value with "; " inside can come through in one piece only as a quoted field, as the
    // semicolon is also the separator here.
    EXPECT_EQ(table.rows, (Rows{{"Алиса", "Песни о любви", "Рок"}, {"Борис", "Зима; лето", "Джаз"}}));
    EXPECT_EQ(table.invalidCharacters, 0);
}

TEST(CsvSource, HostileSourcesRefusedOrCounted) {
    // Rows wider than a base can hold are cut at its widest, the rest counted.
    std::string wide;
    // Builds the 70 fields 0 to 69; the second wide row below gets a 71st.
    for (int i = 0; i < 70; ++i) wide += (i ? "," : "") + std::to_string(i);
    TSourceTable table;
    ASSERT_EQ(ReadCsvText("a,b\n" + wide + "\n" + wide + ",70\n", ',', false, table), TSourceError::None);
    EXPECT_EQ(table.widerRows, 2);
    // A row keeps 63 fields, so the first wide row loses 70 - 63 = 7 and the second 71 - 63 = 8.
    // The last field kept is therefore "62", counting from 0. The titles are widened to match,
    // although the first line has only two fields.
    EXPECT_EQ(table.refusedCells, 7 + 8);
    EXPECT_EQ(table.titles.size(), kWidestSourceRow);
    EXPECT_EQ(table.rows[1].size(), kWidestSourceRow);
    EXPECT_EQ(table.rows[1].back(), "62");

    TTempFolder folder;
    // Larger than any list: refused before a byte is read (the file is sparse).
    const std::string huge = folder.File("huge.csv");
    { std::ofstream out(huge); }
    // Extends the empty file to one byte past the limit without writing data, so the test needs
    // hardly any disk space.
    ASSERT_EQ(truncate(huge.c_str(), kLargestSourceFile + 1), 0);
    EXPECT_EQ(ReadCsvFile(huge, {}, table), TSourceError::TooLarge);
    // Not a regular file, missing, empty.
    const std::string fifo = folder.File("pipe.csv");
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here.
    // A reader that did so before checking the file's type would hang this test instead of failing
    // it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadCsvFile(fifo, {}, table), TSourceError::CannotRead);
    EXPECT_EQ(ReadCsvFile(folder.File("missing.csv"), {}, table), TSourceError::CannotRead);
    // The file has bytes but no row, and that counts as empty too.
    WriteFileBytes(folder.File("empty.csv"), "\r\n\r\n");
    EXPECT_EQ(ReadCsvFile(folder.File("empty.csv"), {}, table), TSourceError::Empty);
}

// Dots, dashes and slashes are read day first, and a four-digit year in front is read as year,
// month, day with any time after the T dropped. A day that does not exist, a year of two digits
// and mixed separators are refused.
TEST(SourceValues, DatesTimesAndDigits) {
    struct Case {
        const char* text;
        QDate date;
    } dates[] = {{"03.01.2024", QDate(2024, 1, 3)},
                 {"3-1-2024", QDate(2024, 1, 3)},
                 {"2024-01-03", QDate(2024, 1, 3)},
                 {"2024-01-03T10:00:00", QDate(2024, 1, 3)},
                 {"31/12/1999", QDate(1999, 12, 31)},
                 {"30.02.2024", QDate()},
                 {"03.01.24", QDate()},
                 {"2024-01", QDate()},
                 {"1.2-2024", QDate()},
                 {"12345", QDate()}};
    // A refused text becomes a null QDate, so good and bad cases share one comparison.
    for (const Case& c : dates) EXPECT_EQ(SourceDate(c.text).value_or(QDate()), c.date) << c.text;
    // The hour may have one digit but the minutes need two, which is why "7:5" is refused below.
    // Seconds are accepted and dropped.
    EXPECT_EQ(SourceTime("7:05"), std::make_pair(7, 5));
    EXPECT_EQ(SourceTime("23:59:59"), std::make_pair(23, 59));
    for (const char* bad : {"24:00", "7:5", "12:60", "ab:cd", "12"}) EXPECT_FALSE(SourceTime(bad)) << bad;
    EXPECT_TRUE(AllDigits("0123"));
    for (const char* bad : {"", "12a", "1 2", "-1", "1.5"}) EXPECT_FALSE(AllDigits(bad)) << bad;
}

TEST(CsvSource, LibreOfficeCsvInWindows1251) {
    // Saved by LibreOffice Calc with the character set Windows-1251, semicolons, every field quoted.
    TSourceTable table;
    ASSERT_EQ(ReadCsvFile(Fixture("import/libreoffice-1251.csv"), {}, table), TSourceError::None);
    EXPECT_EQ(table.encoding, TSourceEncoding::Windows1251);
    EXPECT_EQ(table.separator, ';');
    EXPECT_EQ(table.titles, (std::vector<std::string>{"Artist", "Title", "Genre", "Bought"}));
    // Dates stay the text the file holds; the reader does not convert them.
    EXPECT_EQ(table.rows, (Rows{{"Алиса", "Песни о любви", "Рок", "20.12.2021"},
                                {"Борис", "Зима, лето", "Джаз", "03.01.2006"}}));
}
