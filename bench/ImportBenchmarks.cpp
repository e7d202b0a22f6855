// Import and list export. Budgets (median of five runs, pinned to two cores):
//   BM_ImportCsv/100000  <= 3 x BM_OpenBase/100000   (a 12-column list into a new base)
//   BM_ImportXlsx/100000 <= 3 x BM_OpenBase/100000   (the same list as a workbook)
//   BM_ExportCsv/100000  <= 2 x BM_WriteBase/100000  (the shown list of the generated base)
// peak_MB is the peak resident memory of the case; the goal is under 3 times source_MB plus the
// base's own (see BM_OpenBase).
#include "BaseGenerator.h"
#include "BenchMemory.h"
#include "OpenedBase.h"

#include "import/CsvSource.h"
#include "import/Importer.h"
#include "import/XlsxSource.h"
#include "output/ListExport.h"
#include "platform/ScriptedUserInterface.h"
#include "storage/BaseDesign.h"
#include "storage/BaseFile.h"
#include "tabulor/XlsxWorkbook.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace orvisto;

// Both progress calls are empty, so reading, opening and importing add no progress display to the
// measured time.
class TBenchUser : public TScriptedUserInterface {
public:
    void ShowProgress(const std::string&) override {}
    void HideProgress() override {}
};

// The window type sorts the base but its ShowBase only notes the index, so no record list is built
// while an import is timed.
struct TSession : bench::TOpenedBase<TBenchUser, bench::TSortingWindow> {
    TSession() { setup.LogEnabled = true; }
};

// The cells of row r of the list: names from small sets (dictionaries), a carrier, dates, times,
// digits, yes/no and unique texts.
std::vector<std::string> ListRow(int r) {
    static const char* genres[] = {"Rock", "Jazz", "Blues", "Folk", "Pop", "Classical", "Soul", "Punk"};
    static const char* carriers[] = {"1 CD", "2 CD", "1 DVD", "1 LP", "1 VHS"};
    // Days stop at 28, so each date exists in every month. For r = 100 the day is 1 + 16, the
    // month 1 + 4 and the year 1960 + 40, which gives "17.05.2000" below.
    const int day = 1 + r % 28, month = 1 + r % 12, year = 1960 + r % 60;
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    // The order of the cells must match kTitles, as they are paired by position alone. Row 10 gets
    // "Blues" as its genre and "Blues; Jazz" as its styles, since 10 % 8 is 2 and 10 / 8 is 1.
    return {"Artist " + std::to_string(r % 997),
            "Title number " + std::to_string(r),
            carriers[r % 5],
            genres[r % 8],
            std::string(genres[r % 8]) + "; " + genres[(r / 8) % 8],
            "A note about record " + std::to_string(r) + ", bought second hand",
            std::to_string(year),
            two(r % 24) + ":" + two(r % 60),
            two(day) + "." + two(month) + "." + std::to_string(year),
            r % 3 ? "yes" : "no",
            std::to_string(r + 1),
            "Shelf " + std::to_string(r % 50)};
}
const std::vector<std::string> kTitles = {"Artist", "Title",  "Carrier", "Genre",    "Styles", "Note",
                                          "Year",   "Length", "Bought",  "Original", "Number", "Place"};

// Returns the path of the finished list, or an empty string when it could not be written. The name
// carries just the record count and the format, so after a change to ListRow or kTitles the cached
// files must be deleted to take effect.
std::string CachedList(int records, bool workbook) {
    const std::string path =
        bench::BenchCacheFolder() + "/list-" + std::to_string(records) + (workbook ? ".xlsx" : ".csv");
    // libxlsxwriter names its file as given: the part written first is a sibling of its own.
    const std::string partial = workbook ? path + ".part.xlsx" : path + ".tmp";
    if (QFileInfo::exists(QString::fromStdString(path))) return path;
    if (workbook) {
        tabulor::TXlsxWorkbook book(partial);
        // Rows and columns of the sheet count from 1: the titles take row 1, and record 0 goes to
        // row 2.
        for (size_t c = 0; c < kTitles.size(); ++c) book.WriteCell(1, int32_t(c + 1), kTitles[c], {});
        for (int r = 0; r < records; ++r) {
            const auto row = ListRow(r);
            for (size_t c = 0; c < row.size(); ++c) book.WriteCell(r + 2, int32_t(c + 1), row[c], {});
        }
        // Leaving before the rename keeps an incomplete workbook from taking the cached name,
        // which later runs would accept unread.
        if (!book.Close()) return {};
    } else {
        QFile out(QString::fromStdString(partial));
        if (!out.open(QIODevice::WriteOnly)) return {};
        std::string text;
        auto line = [&](const std::vector<std::string>& cells) {
            // The note text holds a comma of its own, so each cell passes through CsvField with
            // the separator in use.
            for (size_t c = 0; c < cells.size(); ++c) text += (c ? "," : "") + CsvField(cells[c], ',');
            text += "\r\n";
        };
        line(kTitles);
        for (int r = 0; r < records; ++r) line(ListRow(r));
        if (out.write(text.data(), qint64(text.size())) != qint64(text.size())) return {};
    }
    // The CSV file has been closed by now, because out ended with its block.
    QFile::rename(QString::fromStdString(partial), QString::fromStdString(path));
    return path;
}

// Times the whole path of an import: reading the source, proposing the column kinds, creating the
// base file, opening it and adding the rows. Removing old files, and building and destroying the
// session, happen while the clock is paused.
void ImportCase(benchmark::State& state, bool workbook) {
    const int records = int(state.range(0));
    const std::string source = CachedList(records, workbook);
    if (source.empty()) return state.SkipWithError("the list could not be written");
    const std::string target = bench::BenchCacheFolder() + "/imported.ovb";
    // Reset after the list exists, so the text or workbook built for a first run does not set the
    // peak.
    bench::ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts without the base and log of the one before, including those an
        // early return left behind.
        QFile::remove(QString::fromStdString(target));
        QFile::remove(QString::fromStdString(ChangeFileExt(target, ".log")));
        auto session = std::make_unique<TSession>();
        state.ResumeTiming();
        TSourceTable table;
        const TSourceError error =
            workbook ? ReadXlsxFile(source, 0, std::nullopt, table) : ReadCsvFile(source, {}, table);
        // The row count must equal the records exactly, so the title line must not be among the
        // rows.
        if (error != TSourceError::None || int(table.rows.size()) != records)
            return state.SkipWithError("not read");
        // DesignOfKinds receives map to fill, and ImportRows then uses it to bring the source
        // columns into the new base, so the design must come first.
        std::vector<int> map;
        const TBaseDesign design = DesignOfKinds(table, ProposeKinds(table), "Imported", map);
        if (!CreateBaseFile(target, design, 45000, &session->ui)) return state.SkipWithError("not created");
        // The session is new in each iteration, so its first base must get index 0; any other
        // result counts as a failure.
        if (session->catalogue.OpenBaseFile(target, false, true) != 0)
            return state.SkipWithError("not opened");
        const TImportResult result = ImportRows(table, map, session->Base(), session->clock);
        if (result.records != records) return state.SkipWithError("not imported");
        state.PauseTiming();
        // Both flags are set before the session is destroyed, so that its end does not write the
        // base and log back.
        session->Base().ini->ReadOnly = true;
        session->Base().log->LogReadOnly = true;
        session.reset();
        // The clock runs again before the body ends, so releasing the source table and the design
        // is part of the measured time.
        state.ResumeTiming();
    }
    // One peak covers all iterations since the reset, the paused parts too.
    state.counters["peak_MB"] = bench::PeakMegabytes();
    state.counters["source_MB"] =
        double(QFileInfo(QString::fromStdString(source)).size()) / (1024.0 * 1024.0);
    QFile::remove(QString::fromStdString(target));
    QFile::remove(QString::fromStdString(ChangeFileExt(target, ".log")));
}

void BM_ImportCsv(benchmark::State& state) {
    ImportCase(state, false);
}
void BM_ImportXlsx(benchmark::State& state) {
    ImportCase(state, true);
}

void BM_ExportCsv(benchmark::State& state) {
    bench::TOpenedBase<TBenchUser> session;
    if (!session.OpenCached(int(state.range(0)))) return state.SkipWithError("not opened");
    const std::string path = bench::BenchCacheFolder() + "/exported.csv";
    // The table is taken from the shown list once, outside the loop, so the budget covers only the
    // writing.
    const TListTable table = ListTableOf(session.list);
    bench::ResetPeakMemory();
    for (auto _ : state) {
        // Opening for writing empties the file of the previous iteration, and out closes at the
        // end of each pass, inside the measured time.
        QFile out(QString::fromStdString(path));
        if (!out.open(QIODevice::WriteOnly) || !WriteListCsv(table, out))
            return state.SkipWithError("not written");
    }
    state.counters["peak_MB"] = bench::PeakMegabytes();
    QFile::remove(QString::fromStdString(path));
}

// The initializer runs during static initialization, which registers the cases before main; the
// value itself carries nothing.
const bool kRegistered = [] {
    bench::Register("BM_ImportCsv", BM_ImportCsv, {10000, 100000});
    bench::Register("BM_ImportXlsx", BM_ImportXlsx, {10000, 100000});
    bench::Register("BM_ExportCsv", BM_ExportCsv, {10000, 100000});
    return true;
}();

} // namespace
