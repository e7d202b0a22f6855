#include "import/XlsxSource.h"

#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST(XlsxSource, CellsOfWorkbooksMadeByRealPrograms) {
    struct Case {
        const char* file;
        std::vector<std::string> titles;
        Rows rows;
        std::optional<bool> header = std::nullopt;
    } cases[] = {
        // openpyxl: shared strings, a date by its number format, integers, booleans, a fraction.
        {"import/openpyxl.xlsx",
         {"Artist", "Title", "Bought", "Count", "Original", "Price"},
         {{"Алиса", "Песни о любви", "20.12.2021", "3", "TRUE", "12.5"},
          {"Wren", "Two Chairs", "03.01.2006", "1", "FALSE", "7"}}},
        // LibreOffice Calc, converted from a CSV list.
        {"import/libreoffice.xlsx",
         {"Artist", "Title", "Genre", "Bought"},
         {{"Алиса", "Песни о любви", "Рок", "20.12.2021"}, {"Борис", "Зима, лето", "Джаз", "03.01.2006"}}},
        // Inline strings in rich runs, a skipped row, formulas by their cached values.
        {"import/inline.xlsx", {"Artist", "Column 2", "Title"}, {{"Luna", "2", "ab"}}, true},
    };
    LoadLanguageFromBytes("ImportUntitledColumn=Column %Date%\n");
    for (const Case& c : cases) {
        TSourceTable table;
        ASSERT_EQ(ReadXlsxFile(Fixture(c.file), 0, c.header, table), TSourceError::None) << c.file;
        EXPECT_EQ(table.titles, c.titles) << c.file;
        EXPECT_EQ(table.rows, c.rows) << c.file;
    }
    LoadLanguageFromBytes("");
    TSourceError error = TSourceError::None;
    EXPECT_EQ(XlsxSheetNames(Fixture("import/openpyxl.xlsx"), error),
              (std::vector<std::string>{"Discs", "Other"}));
    TSourceTable second;
    ASSERT_EQ(ReadXlsxFile(Fixture("import/openpyxl.xlsx"), 1, false, second), TSourceError::None);
    EXPECT_EQ(second.rows, (Rows{{"only", "here"}}));
}

TEST(XlsxSource, HostileWorkbooksRefused) {
    struct Case {
        const char* file;
        TSourceError error;
    } cases[] = {
        {"import/traversal.xlsx", TSourceError::UnsafeZip}, // a member named ../../evil.txt
        {"import/bomb.xlsx", TSourceError::UnsafeZip},      // 8 MiB of zeros packed into a few KiB
        {"import/dtd.xlsx", TSourceError::DtdRefused},      // entities defined in a DTD
        {"import/xxe.xlsx", TSourceError::DtdRefused},      // an external entity in the shared strings
        {"import/not-a-zip.xlsx", TSourceError::NotWorkbook},
        {"import/missing.xlsx", TSourceError::CannotRead},
    };
    for (const Case& c : cases) {
        TSourceTable table;
        EXPECT_EQ(ReadXlsxFile(Fixture(c.file), 0, std::nullopt, table), c.error) << c.file;
        EXPECT_TRUE(table.rows.empty()) << c.file;
    }
    EXPECT_TRUE(LooksLikeZip(Fixture("import/bomb.xlsx")));
    EXPECT_FALSE(LooksLikeZip(Fixture("import/not-a-zip.xlsx")));
}
