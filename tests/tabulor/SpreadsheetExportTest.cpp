#include "tabulor/SpreadsheetExport.h"
#include "storage/MyIniFiles.h"
#include "storage/StrongBox.h"
#include "tabulor/TabulorSession.h"
#include "tabulor/XlsxWorkbook.h"

#include "SpecialFiles.h"
#include "TabulorTestSupport.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace orvisto::tabulor;
using orvisto::tabulor::test::SmallBase;
using orvisto::tabulor::test::TScriptedTabulorPort;
using orvisto::test::FileExists;
using orvisto::test::ReadFileBytes;
using orvisto::test::TTempFolder;
using orvisto::test::WriteFileBytes;
using testing::ElementsAre;

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

struct TExported {
    TRecordingWorkbook book;
    TExportResult result;
};

TExported Export(const std::string& path, TExportOptions options = {}, int sortColumn = -1) {
    TExported out;
    TCheckResult checked = CheckBase(path);
    EXPECT_TRUE(checked.base) << checked.message;
    if (!checked.base) return out;
    options.sortColumn = sortColumn >= 0 ? sortColumn : checked.base->sortCol;
    out.result = WriteExport(*checked.base, options, out.book);
    EXPECT_TRUE(out.result.ok) << out.result.error;
    return out;
}

// Column 1 (the first name) of every record row, top to bottom.
std::vector<std::string> FirstNames(const TRecordingWorkbook& book) {
    std::vector<std::string> names;
    for (const auto& cell : book.cells)
        if (cell.column == 1 && cell.row > 1 && !cell.text.empty()) names.push_back(cell.text);
    return names;
}

} // namespace

// ---- Checking the base: the failure table -----------------------------------------------------------

TEST(TabulorCheck, FailureTable) {
    TTempFolder folder;
    struct TCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> changes;
        const char* message;
    };
    const TCase cases[] = {
        {"full password",
         {{"Password=0", "Password=1"}},
         "Export impossible. The base is protected by the password"},
        {"read-only password",
         {{"ReadOnly=0", "ReadOnly=7"}},
         "Export impossible. The base is protected by the password"},
        {"old version", {{"MinorVersion=201", "MinorVersion=199"}}, "Incorrect version of base"},
        {"no version", {{"MinorVersion=201", "Minor=201"}}, "Incorrect version of base"},
        {"version not a number", {{"MinorVersion=201", "MinorVersion=2o1"}}, "Incorrect version of base"},
        {"two columns", {{"Cols=8", "Cols=2"}}, "Wrong base"},
        {"columns missing", {{"Cols=8", "Kols=8"}}, "Wrong base"},
        // Protection is checked first, as the version before the columns.
        {"protected old base",
         {{"Password=0", "Password=1"}, {"MinorVersion=201", "MinorVersion=100"}},
         "Export impossible. The base is protected by the password"},
    };
    for (const TCase& c : cases) {
        const std::string path = SmallBase(folder, c.changes);
        const std::string before = ReadFileBytes(path);
        const TCheckResult checked = CheckBase(path);
        EXPECT_FALSE(checked.base) << c.what;
        EXPECT_EQ(checked.message, c.message) << c.what;
        EXPECT_EQ(ReadFileBytes(path), before) << c.what << ": the base is only read";
    }
}

TEST(TabulorCheck, FileNamesAndFilesThatAreNotBases) {
    TTempFolder folder;
    const std::string path = SmallBase(folder);
    // Surrounding quotes, as a shell or a file manager hands a name over.
    EXPECT_TRUE(CheckBase("\"" + path + "\"").base);
    EXPECT_TRUE(CheckBase(path + "\"").base);
    EXPECT_EQ(CheckBase("\"" + folder.File("missing.ovb") + "\"").message,
              "File \"" + folder.File("missing.ovb") + "\" not found.");
    EXPECT_EQ(CheckBase(folder.Path()).message, "File \"" + folder.Path() + "\" not found.");

    // A picture is not a base; an empty file neither, and it stays on disk.
    const std::string picture = folder.File("cover.ovb");
    WriteFileBytes(picture, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    EXPECT_EQ(CheckBase(picture).message, "Incorrect version of base");
    const std::string empty = folder.File("empty.ovb");
    WriteFileBytes(empty, "");
    EXPECT_EQ(CheckBase(empty).message, "Incorrect version of base");
    EXPECT_TRUE(FileExists(empty));
}

TEST(TabulorCheck, SortChooserAndCarriers) {
    TTempFolder folder;
    TCheckResult checked = CheckBase(SmallBase(folder));
    ASSERT_TRUE(checked.base);
    EXPECT_THAT(checked.base->columnNames, ElementsAre("Artist", "Title", "Carrier", "Genre", "Countries",
                                                       "Number", "Seen", "Released"));
    EXPECT_EQ(checked.base->sortCol, 1);
    EXPECT_THAT(checked.base->carrierNames,
                ElementsAre("CD", "CD-R", "CD-RW", "DVD", "On HDD", "VHS", "Tape"));

    // A damaged count reads no further than the entries present; a sort column out of range is the first.
    checked = CheckBase(SmallBase(folder, {{"Count=1", "Count=2000000000"},
                                           {"1=Tape", "1=Tape\r\n2=Reel"},
                                           {"SortCol=1", "SortCol=99"},
                                           {"Name3=Carrier\r\n", ""}}));
    ASSERT_TRUE(checked.base);
    EXPECT_THAT(checked.base->carrierNames,
                ElementsAre("CD", "CD-R", "CD-RW", "DVD", "On HDD", "VHS", "Tape", "Reel"));
    EXPECT_EQ(checked.base->sortCol, 0);
    EXPECT_EQ(checked.base->columnNames[2], "3"); // a missing caption is the column's number
}

// ---- The sheet ------------------------------------------------------------------------------------------

TEST(TabulorExport, HeaderAndCellTextsOfEachColumnType) {
    TTempFolder folder;
    const TExported out = Export(SmallBase(folder));
    const TRecordingWorkbook& book = out.book;
    EXPECT_TRUE(book.closed);
    EXPECT_EQ(out.result.records, 4); // no record without "Ent", none beyond "LastID"

    for (int c = 1; c <= 8; ++c) {
        const auto* cell = book.At(1, c);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->style.bold);
        EXPECT_TRUE(cell->style.border);
        EXPECT_EQ(cell->style.fill, TFill::Grey);
    }
    EXPECT_EQ(book.TextAt(1, 2), "Title");
    ASSERT_TRUE(book.At(1, 9));
    EXPECT_EQ(book.At(1, 9)->text, " ");
    EXPECT_FALSE(book.At(1, 9)->style.bold);

    // Sorted by title: the two "Abbey Road" in record order, then Cyrillic after Latin (bytes).
    EXPECT_THAT(FirstNames(book), ElementsAre("Beatles", "Zappa", "Miles Davis", "Кино"));
    // Beatles: carrier 455 = kind 7 (the base's own "Tape"), item 7; entries 3 and 5 with an empty item
    // between; digits as stored; yes; the date as stored.
    const std::vector<std::string> beatles = {"Beatles",        "Abbey Road", "7 Tape", "Rock",
                                              "France; Россия", "12",         "Yes",    "26-09-1969"};
    for (int c = 1; c <= 8; ++c) {
        if (c != 6) {
            EXPECT_EQ(book.TextAt(2, c), beatles[size_t(c - 1)]) << c;
        }
    }
    // The digits as a number cell, so that the spreadsheet sums and sorts them.
    ASSERT_TRUE(book.At(2, 6));
    EXPECT_TRUE(book.At(2, 6)->number);
    EXPECT_EQ(book.At(2, 6)->value, 12.0);
    EXPECT_TRUE(book.At(2, 6)->style.integerFormat);
    EXPECT_EQ(book.At(2, 6)->style.zeroDigits, 0);
    EXPECT_FALSE(book.At(2, 5)->style.integerFormat);
    EXPECT_FALSE(book.At(2, 5)->number);
    // Zappa (rows 5 and 6 after Beatles' three description rows): no carrier, entries without texts, "00123".
    EXPECT_EQ(book.TextAt(5, 1), "Zappa");
    EXPECT_EQ(book.TextAt(5, 3), "");
    EXPECT_EQ(book.TextAt(5, 4), "");
    EXPECT_EQ(book.TextAt(5, 5), "");
    ASSERT_TRUE(book.At(5, 6));
    EXPECT_TRUE(book.At(5, 6)->number);
    EXPECT_EQ(book.At(5, 6)->value, 123.0);
    EXPECT_EQ(book.At(5, 6)->style.zeroDigits, 5) << "shown with its leading zeros";
    // Miles Davis: carrier kind 4 (DVD), item 7; "0" is not yes.
    EXPECT_EQ(book.TextAt(7, 3), "7 DVD");
    EXPECT_EQ(book.TextAt(7, 7), "");
    // Кино: carrier kind 15 is beyond the list.
    EXPECT_EQ(book.TextAt(8, 3), "");
    EXPECT_EQ(book.TextAt(8, 4), "Блюз");
}

TEST(TabulorExport, FillsBordersAndVerticalDescriptionRows) {
    TTempFolder folder;
    const TExported out = Export(SmallBase(folder));
    const TRecordingWorkbook& book = out.book;
    // Rows: 1 header; 2-4 Beatles (three non-empty lines); 5-6 Zappa (filled); 7 Miles Davis; 8 Кино
    // (filled).
    EXPECT_EQ(book.TextAt(2, 9), "First line");
    EXPECT_EQ(book.TextAt(3, 9), "Second line");
    EXPECT_EQ(book.TextAt(4, 9), "Fourth");
    EXPECT_EQ(book.TextAt(5, 9), "a");
    EXPECT_EQ(book.TextAt(6, 9), "b");
    EXPECT_EQ(book.TextAt(7, 9), "");
    EXPECT_EQ(book.TextAt(8, 9), "Описание");
    EXPECT_EQ(out.result.rows, 8);

    const TFill rowFill[] = {TFill::None,  TFill::Grey,  TFill::None, TFill::None, TFill::None,
                             TFill::Green, TFill::Green, TFill::None, TFill::Green};
    for (int row = 2; row <= 8; ++row) {
        for (int c = 1; c <= 9; ++c) {
            const auto* cell = book.At(row, c);
            const TFill fill = cell ? cell->style.fill : TFill::None;
            // The description column of a record without lines in its row is not filled.
            const TFill expected = (row == 7 && c == 9) ? TFill::None : rowFill[row];
            EXPECT_EQ(fill, expected) << row << "," << c;
        }
    }
    // Borders on the record's own row, not on its further description rows nor the description column.
    EXPECT_TRUE(book.At(2, 4)->style.border);
    EXPECT_TRUE(book.At(7, 4)->style.border);
    EXPECT_FALSE(book.At(3, 4));
    EXPECT_FALSE(book.At(6, 4)->style.border);
    EXPECT_FALSE(book.At(2, 9)->style.border);

    // Both off: no fills, no borders at all.
    TExportOptions plain;
    plain.grayLines = false;
    plain.cellBorders = false;
    const TExported bare = Export(SmallBase(folder), plain);
    for (const auto& cell : bare.book.cells) {
        EXPECT_EQ(cell.style.fill, TFill::None);
        EXPECT_FALSE(cell.style.border);
    }
}

TEST(TabulorExport, DescriptionMethodsAndWrapRange) {
    TTempFolder folder;
    const std::string path = SmallBase(folder);
    TExportOptions none;
    none.addInfo = TAddInfo::None;
    const TExported noInfo = Export(path, none);
    for (const auto& cell : noInfo.book.cells) {
        EXPECT_FALSE(cell.style.wrap);
        if (cell.column == 9) {
            EXPECT_EQ(cell.row, 1); // only the header's blank
        }
    }
    EXPECT_EQ(noInfo.result.rows, 5);

    TExportOptions single;
    single.addInfo = TAddInfo::SingleCell;
    const TExported one = Export(path, single);
    // Blanks end the lines of the file (they do not survive it), the empty line gives one more blank.
    EXPECT_EQ(one.book.TextAt(2, 9), "First line   Second line  Fourth");
    EXPECT_EQ(one.book.TextAt(3, 1), "Zappa");
    EXPECT_EQ(one.book.TextAt(3, 9), "a b");
    EXPECT_EQ(one.book.At(3, 9)->style.fill, TFill::Green);
    EXPECT_EQ(one.result.rows, 5);

    // Wrapping: the description column from row 1 to the row after the last one written, nothing else.
    for (const TExported* out : {&one, &noInfo}) {
        const bool wraps = out == &one;
        for (int row = 1; row <= 6; ++row) {
            const auto* cell = out->book.At(row, 9);
            EXPECT_EQ(cell && cell->style.wrap, wraps) << row;
        }
        for (const auto& cell : out->book.cells) {
            if (cell.column != 9) {
                EXPECT_FALSE(cell.style.wrap);
            }
        }
        EXPECT_FALSE(out->book.At(7, 9));
    }
}

TEST(TabulorExport, SortOrders) {
    TTempFolder folder;
    const std::string path = SmallBase(folder);
    struct TCase {
        int column;
        std::vector<std::string> order;
    };
    const TCase cases[] = {
        // digits padded to six: 000009 < 000012 < 000123 (12 after 9); an empty value first.
        {5, {"Кино", "Miles Davis", "Beatles", "Zappa"}},
        // yes first ("a"), then no ("b"); an empty value before both.
        {6, {"Кино", "Beatles", "Zappa", "Miles Davis"}},
        // carrier: empty keys first, then "DVD 7" before "Tape 7".
        {2, {"Кино", "Zappa", "Miles Davis", "Beatles"}},
        // dictionary texts: "" (entry 7 has no text), Jazz, Rock, then Блюз (Cyrillic after Latin).
        {3, {"Zappa", "Miles Davis", "Beatles", "Кино"}},
        // dates sort as their stored text: "17-08-1959" < "26-09-1969"; empty first.
        {7, {"Кино", "Zappa", "Miles Davis", "Beatles"}},
    };
    for (const TCase& c : cases) {
        const TExported out = Export(path, {}, c.column);
        EXPECT_EQ(FirstNames(out.book), c.order) << "column " << c.column;
    }
}

TEST(TabulorExport, EqualKeysKeepRecordOrder) {
    // Three records B, B, A: the exchange sort would give A, second B, first B; here A, first B, second B.
    TTempFolder folder;
    const std::string path = SmallBase(folder, {{"Col1=Abbey Road", "Col1=B"},
                                                {"Col1=Kind of Blue", "Col1=B"},
                                                {"Col1=Группа крови", "Col1=C"},
                                                {"Col1=Abbey Road", "Col1=A"}});
    EXPECT_THAT(FirstNames(Export(path, {}, 1).book), ElementsAre("Zappa", "Beatles", "Miles Davis", "Кино"));
}

TEST(TabulorExport, DigitsAreNumberCellsUnlessADoubleCannotHoldThem) {
    struct TCase {
        const char* stored;
        bool number;
        double value;
        int zeroDigits;
    };
    const TCase cases[] = {
        {"12", true, 12, 0},
        {"0", true, 0, 0},
        {"007", true, 7, 3}, // shown with its zeros
        {"123456789012345", true, 123456789012345.0, 0},
        {"1234567890123456", false, 0, 0}, // more digits than a double holds: text, as typed
        {"12a", false, 0, 0},              // not digits (a damaged value): text
        {"-5", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored);
        TTempFolder folder;
        const TExported out =
            Export(SmallBase(folder, {{"Col5=12", std::string("Col5=") + c.stored}}), {}, 0);
        const auto* cell = out.book.At(2, 6); // Beatles, sorted first by artist
        ASSERT_TRUE(cell);
        EXPECT_EQ(out.book.TextAt(2, 1), "Beatles");
        EXPECT_EQ(cell->number, c.number);
        EXPECT_EQ(cell->style.integerFormat, c.number);
        if (c.number) {
            EXPECT_EQ(cell->value, c.value);
            EXPECT_EQ(cell->style.zeroDigits, c.zeroDigits);
        } else {
            EXPECT_EQ(cell->text, c.stored);
        }
        // Laid out for printing and filtering over every row and column written (the description
        // column wraps in the row after the last record too).
        EXPECT_EQ(out.book.layout, std::make_pair(out.result.rows + 1, 9));
    }
}

TEST(TabulorExport, HeaderOnlyForAnEmptyBase) {
    TTempFolder folder;
    const TExported out = Export(SmallBase(folder, {{"LastID=00006", "LastID=00000"}}));
    EXPECT_EQ(out.result.records, 0);
    EXPECT_EQ(out.book.TextAt(1, 1), "Artist");
    for (const auto& cell : out.book.cells)
        EXPECT_TRUE(cell.row == 1 || (cell.row == 2 && cell.text.empty()));
}

TEST(TabulorExport, ColumnWidthsFittedAndCappedAt80) {
    TTempFolder folder;
    const std::string longText(300, 'x');
    const TExported out = Export(SmallBase(folder, {{"Line1=a", "Line1=" + longText}}));
    const auto& widths = out.book.widths;
    ASSERT_EQ(widths.count(9), 1u);
    EXPECT_EQ(widths.at(9), 80.0);
    // The widest of header and cells, the bold header counting a little wider.
    EXPECT_DOUBLE_EQ(widths.at(1), FittedWidth("Miles Davis", false));
    EXPECT_DOUBLE_EQ(widths.at(7), FittedWidth("Seen", true));
    EXPECT_GT(FittedWidth("Seen", true), FittedWidth("Seen", false));
    EXPECT_DOUBLE_EQ(FittedWidth("Блюз", false), FittedWidth("Blue", false)); // characters, not bytes
    EXPECT_DOUBLE_EQ(FittedWidth("日本", false), FittedWidth("Blue", false)); // wide characters count twice
}

TEST(TabulorExport, HugeValueIsCutAtTheCellLimit) {
    TTempFolder folder;
    // 1 MB of two-byte letters in one cell, a 1 MB description line.
    std::string huge;
    for (int i = 0; i < 512 * 1024; ++i) huge += "ж";
    const TExported out =
        Export(SmallBase(folder, {{"Col0=Zappa", "Col0=" + huge}, {"Line1=a", "Line1=" + huge}}));
    EXPECT_EQ(out.result.cutCells, 2);
    const std::string cell = out.book.TextAt(5, 1);
    ASSERT_EQ(cell.size(), size_t(32766) * 2 + kEllipsis.size());
    EXPECT_EQ(cell.substr(cell.size() - kEllipsis.size()), kEllipsis);
    EXPECT_EQ(out.book.TextAt(5, 9).size(), cell.size());

    // Exactly at the limit stays whole; a four-byte character counts two units and is never split.
    std::string storage;
    bool cut = true;
    const std::string atLimit(32767, 'a');
    EXPECT_EQ(CutToCell(atLimit, storage, cut), atLimit);
    EXPECT_FALSE(cut);
    std::string emoji(32765, 'a');
    emoji += "\xF0\x9F\x98\x80"; // 32767 units
    EXPECT_EQ(CutToCell(emoji, storage, cut), emoji);
    EXPECT_FALSE(cut);
    emoji += "b";
    EXPECT_EQ(CutToCell(emoji, storage, cut), std::string(32765, 'a') + kEllipsis);
    EXPECT_TRUE(cut);
}

TEST(TabulorExport, DamagedSectionsGiveWhatTheFileHolds) {
    TTempFolder folder;
    // A count far beyond the lines; "Lines" not a number; a huge "LastID" over few sections.
    const std::string path = SmallBase(
        folder,
        {{"Lines=2", "Lines=two"}, {"Lines=4", "Lines=2000000000"}, {"LastID=00006", "LastID=2000000000"}});
    const TExported out = Export(path, {}, 0);
    // Record 00007 is within "LastID" now.
    EXPECT_EQ(out.result.records, 5);
    EXPECT_THAT(FirstNames(out.book),
                ElementsAre("Beatles", "Beyond LastID", "Miles Davis", "Zappa", "Кино"));
    EXPECT_EQ(out.book.TextAt(2, 9), "First line");
    EXPECT_EQ(out.book.TextAt(4, 9), "Fourth");
    EXPECT_EQ(out.book.TextAt(5, 1), "Beyond LastID");
    EXPECT_EQ(out.book.TextAt(7, 1), "Zappa");
    EXPECT_EQ(out.book.TextAt(7, 9), "");
}

TEST(TabulorExport, WorkbookFailureStopsTheExport) {
    TTempFolder folder;
    TCheckResult checked = CheckBase(SmallBase(folder));
    ASSERT_TRUE(checked.base);
    TRecordingWorkbook book;
    book.failAtCell = 12;
    const TExportResult result = WriteExport(*checked.base, {}, book);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, book.error);
    EXPECT_FALSE(book.closed);
}

// ---- Text made safe for the file -----------------------------------------------------------------------

TEST(TabulorXlsx, TextsMadeSafe) {
    struct TCase {
        std::string in;
        bool changed;
        std::string out;
    };
    const TCase cases[] = {
        {"plain text", false, ""},
        {"Блюз и日本", false, ""},
        {"snake_case _x1_ x_0041_", false, ""},
        {"_x0041_", true, "_x005F_x0041_"},
        {"a long plain prefix _x0041_", true, "a long plain prefix _x005F_x0041_"},
        {"sixteen plain by\xFF", true, "sixteen plain by\xEF\xBF\xBD"},
        {"a_x00e9_b", true, "a_x005F_x00e9_b"},
        {"a_X00e9_b", false, ""},
        {"bad \xFF byte", true, "bad \xEF\xBF\xBD byte"},
        {"cut \xD0", true, "cut \xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", true, "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", true, "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"nonchar \xEF\xBF\xBE", true, "nonchar \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const TCase& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(MakeXlsxSafe(c.in, out), c.changed) << c.in;
        EXPECT_EQ(out, c.changed ? c.out : "untouched") << c.in;
    }
}

TEST(TabulorXlsx, UnwritableTargetIsAnError) {
    TXlsxWorkbook book("/nonexistent-folder/x.xlsx");
    EXPECT_TRUE(book.WriteCell(1, 1, "a", {}));
    EXPECT_FALSE(book.Close());
    EXPECT_FALSE(book.Error().empty());
    TXlsxWorkbook rows("/nonexistent-folder/y.xlsx");
    EXPECT_TRUE(rows.WriteCell(2, 1, "a", {}));
    EXPECT_FALSE(rows.WriteCell(1, 1, "b", {})); // rows only go forward
    EXPECT_FALSE(rows.WriteCell(kMaxSheetRows + 1, 1, "c", {}));
}

TEST(TabulorCheck, AnEncryptedBaseAsksForItsPasswordOrIsRefused) {
    TTempFolder folder;
    const std::string path = SmallBase(folder);
    {
        orvisto::TIniFile ini(path, false);
        std::string password = "pw";
        ini.StrongKey = orvisto::TStrongKey::DeriveNew(password);
        ini.Modified = true;
        ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string sealed = ReadFileBytes(path);
    ASSERT_TRUE(orvisto::LooksStrong(sealed));
    struct {
        std::optional<std::string> answer;
        bool asks;
        const char* message;
    } const cases[] = {
        {std::nullopt, false,
         "Export impossible. The base is encrypted (strong protection) and no password was given"},
        {std::nullopt, true,
         "Export impossible. The base is encrypted (strong protection) and no password was given"},
        {"Pw", true, "Wrong password or damaged file"},
        {"pw", true, ""},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const TCheckResult checked = c.asks ? CheckBase(path,
                                                        [&] {
                                                            ++asked;
                                                            return c.answer;
                                                        })
                                            : CheckBase(path);
        EXPECT_EQ(checked.message, c.message);
        EXPECT_EQ(bool(checked.base), std::string(c.message).empty());
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        if (checked.base) {
            EXPECT_GT(checked.base->columnTotal, 2);
        }
    }
    EXPECT_EQ(ReadFileBytes(path), sealed) << "the exporter only reads";
}

// A FIFO, a socket or a device named like a base is refused as no base, at once; a folder is no
// file at all.
TEST(TabulorCheck, AFileThatIsNoRegularFileIsNoBase) {
    TTempFolder folder;
    for (const orvisto::test::TSpecialFile& special : orvisto::test::MakeSpecialFiles(folder, ".ovb")) {
        TCheckResult checked;
        EXPECT_TRUE(orvisto::test::ReturnsAtOnce([&] { checked = CheckBase(special.path); }, special))
            << special.kind << ": the check waited";
        EXPECT_FALSE(checked.base) << special.kind;
        EXPECT_EQ(checked.message, std::string(special.kind) == "folder"
                                       ? "File \"" + special.path + "\" not found."
                                       : std::string("Wrong base"))
            << special.kind;
    }
}
