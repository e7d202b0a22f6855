// A workbook the exporter writes reads back through the import's reader to the same cells.
#include "import/XlsxSource.h"
#include "tabulor/XlsxWorkbook.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvisto;
using namespace orvisto::tabulor;
using namespace orvisto::test;

// Writes a small table with the workbook writer, closes the file, reads it with ReadXlsxFile and
// compares the result with the source cells. The first source row comes back as the titles, so the
// data rows are matched against cells[1] to cells[3]. Cyrillic text, XML special characters, outer
// blanks and empty cells pass through the same round trip.
TEST(WorkbookReadBack, TheExportersCellsComeBackAsWritten) {
    TTempFolder folder;
    const std::string path = folder.File("list.xlsx");
    const std::vector<std::vector<std::string>> cells = {
        {"Artist", "Title", "Year", "Note"},
        {"Алиса", "Песни о любви", "1995", "a \"quoted\" & <marked> text"},
        {"Wren", "", "2006", "Ёлка; ёж"},
        {"Luna", "Afterglow", "", "  blanks kept  "},
    };
    {
        // The inner block ends the writer's lifetime before the file is opened for reading.
        TXlsxWorkbook book(path);
        TCellStyle header;
        header.bold = header.border = true;
        header.fill = TFill::Grey;
        TCellStyle number;
        number.integerFormat = true;
        // WriteCell counts rows and columns from 1, the vectors from 0.
        for (size_t r = 0; r < cells.size(); ++r)
            for (size_t c = 0; c < cells[r].size(); ++c)
                ASSERT_TRUE(book.WriteCell(int32_t(r + 1), int32_t(c + 1), cells[r][c],
                                           r == 0   ? header
                                           : c == 2 ? number
                                                    : TCellStyle()));
        ASSERT_TRUE(book.SetColumnWidth(1, 20));
        ASSERT_TRUE(book.Close()) << book.Error();
    }
    TSourceTable table;
    ASSERT_EQ(ReadXlsxFile(path, 0, true, table), TSourceError::None);
    EXPECT_EQ(table.titles, cells[0]);
    // The assertion also keeps table.rows[r] within bounds below.
    ASSERT_EQ(table.rows.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        std::vector<std::string> expected = cells[r + 1];
        // A row ends at its last written cell.
        while (!expected.empty() && expected.back().empty()) expected.pop_back();
        EXPECT_EQ(table.rows[r], expected) << r;
    }
}
