// Spreadsheet export benchmarks on the generated bases of 10000 and 100000 records. Budgets, as
// medians of one run:
//   BM_TabulorExport/100000           <= 2 x BM_XlsxFloor/100000
//   peak_MB of BM_TabulorExport/100000 < 3 x peak_MB of BM_XlsxFloor/100000
// BM_TabulorExport is the whole export as the second press of Export runs it: the base opened and
// checked, its records collected and sorted, every cell written with its look (description lines
// in vertical cells, fills and borders on), the columns fitted, the file written and renamed into
// place. BM_XlsxFloor is libxlsxwriter alone writing the same texts into the same rows and columns
// as plain string cells without any format, with the same workbook options (constant memory, the
// library's temporary files beside the workbook); its texts are gathered once beforehand and held
// in one block, as the export holds its base.
#include "BaseGenerator.h"
#include "BenchMemory.h"
#include "Measured.h"

#include "tabulor/SpreadsheetExport.h"
#include "tabulor/XlsxWorkbook.h"

#include <QDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace orvisto::tabulor;
namespace gen = orvisto::bench;

std::string WorkFolder() {
    const std::string folder = gen::BenchCacheFolder() + "/tabulor-" + std::to_string(::getpid());
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

void RemoveWorkFolder(const std::string& folder) {
    QDir(QString::fromStdString(folder)).removeRecursively();
}

double FileMegabytes(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? double(st.st_size) / (1024.0 * 1024.0) : 0.0;
}

TExportOptions BenchOptions(const TExportBase& base) {
    TExportOptions options;
    options.addInfo = TAddInfo::VerticalCells;
    options.grayLines = true;
    options.cellBorders = true;
    options.sortColumn = base.sortCol;
    return options;
}

// The export's texts, in the order written: each cell's place and its text in one block.
struct TFloorCells {
    struct TCell {
        uint32_t row, column, offset, length;
    };
    std::vector<TCell> cells;
    std::string text; // every text followed by a NUL, for the library's C strings
    size_t rows = 0;
};

TFloorCells GatherCells(const std::string& path) {
    TFloorCells floor;
    TCheckResult checked = CheckBase(path);
    if (!checked.base) return floor;
    TRecordingWorkbook book;
    WriteExport(*checked.base, BenchOptions(*checked.base), book);
    size_t bytes = 0;
    for (const auto& cell : book.cells) bytes += cell.text.size() + 1;
    floor.text.reserve(bytes);
    floor.cells.reserve(book.cells.size());
    for (const auto& cell : book.cells) {
        if (cell.text.empty()) continue; // a blank with a look has no text to write
        floor.cells.push_back({uint32_t(cell.row - 1), uint32_t(cell.column - 1), uint32_t(floor.text.size()),
                               uint32_t(cell.text.size())});
        floor.text += cell.text;
        floor.text += '\0';
        floor.rows = std::max(floor.rows, size_t(cell.row));
    }
    floor.text.shrink_to_fit();
    return floor;
}

void BM_XlsxFloor(benchmark::State& state) {
    const std::string base = gen::CachedBase(int(state.range(0)), false);
    if (base.empty()) {
        state.SkipWithError("the generated base could not be written");
        return;
    }
    const TFloorCells floor = GatherCells(base);
    if (floor.cells.empty()) {
        state.SkipWithError("the generated base gave no cells");
        return;
    }
    const std::string folder = WorkFolder();
    const std::string target = folder + "/floor.xlsx";
    std::string tmpdir = folder;
    gen::ResetPeakMemory();
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir.data();
        lxw_workbook* book = workbook_new_opt(target.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (const auto& cell : floor.cells)
            worksheet_write_string(sheet, cell.row, lxw_col_t(cell.column), floor.text.data() + cell.offset,
                                   nullptr);
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("the floor workbook could not be written");
            break;
        }
    }
    state.counters["peak_MB"] = gen::PeakMegabytes();
    state.counters["xlsx_MB"] = FileMegabytes(target);
    state.counters["cells"] = double(floor.cells.size());
    state.counters["rows"] = double(floor.rows);
    RemoveWorkFolder(folder);
}

void BM_TabulorExport(benchmark::State& state) {
    const std::string base = gen::CachedBase(int(state.range(0)), false);
    if (base.empty()) {
        state.SkipWithError("the generated base could not be written");
        return;
    }
    const std::string folder = WorkFolder();
    const std::string target = folder + "/export.xlsx", temp = folder + "/.~export.xlsx.tmp";
    gen::ResetPeakMemory();
    TExportResult last;
    for (auto _ : state) {
        TCheckResult checked = CheckBase(base);
        if (!checked.base) {
            state.SkipWithError("the generated base did not pass the check");
            break;
        }
        {
            TXlsxWorkbook book(temp);
            last = WriteExport(*checked.base, BenchOptions(*checked.base), book);
        }
        if (!last.ok || std::rename(temp.c_str(), target.c_str()) != 0) {
            state.SkipWithError("the workbook could not be written");
            break;
        }
    }
    state.counters["peak_MB"] = gen::PeakMegabytes();
    state.counters["xlsx_MB"] = FileMegabytes(target);
    state.counters["rows"] = double(last.rows);
    state.counters["records"] = double(last.records);
    RemoveWorkFolder(folder);
}

const bool kRegistered = [] {
    orvisto::bench::Register("BM_XlsxFloor", BM_XlsxFloor, {10000, 100000});
    orvisto::bench::Register("BM_TabulorExport", BM_TabulorExport, {10000, 100000});
    return true;
}();

} // namespace
