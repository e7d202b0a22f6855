// Lending and copying benchmarks on the generated bases of 10000 and 100000 records. Budgets:
//   BM_LendMarked/100000   <= 3 x BM_SortBase/100000/text
//   BM_CopyRecords/100000  <= 5 x BM_SortBase/100000/text
// BM_LendMarked lends 1,000 marked records spread over the list to one contact: the records already
// lent are refused with their message, the owned ones asked about and lent, each lent record logged,
// written into the document and the list shown again. BM_CopyRecords copies 1,000 marked records
// into a second open base of the same design with every column mapped onto its twin, so the
// dictionary texts are looked up (and added where missing) in the target's dictionaries. Before
// each iteration, outside the timed region, the documents, rows and log are read back as they were.
// Nothing is written to disk.
#include "OpenedBase.h"

#include "lending/Lending.h"
#include "lending/LendingWindows.h"
#include "output/CopyRecords.h"
#include "platform/ScriptedUserInterface.h"
#include "storage/BaseFormat.h"
#include "storage/LogFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace orvisto;

// A user who lends owned records without a second thought.
struct TAgreeingUser : TScriptedUserInterface {
    bool AskYesNo(const std::string&) override { return true; }
};

struct TLendingBases : bench::TOpenedBase<TAgreeingUser, bench::TListWindow> {
    TScriptedLendingWindows windows;
    TLendingContext lending{catalogue, list, window, ui, windows, setup, clock, nullptr};
    QTemporaryDir folder;
    std::string fileBytes[2];

    TLendingBases() { setup.LogEnabled = false; }

    // Opens the cached base (and, for copying, a second base of the same design); the index.
    int Open(const std::string& path) {
        const int b = catalogue.OpenBaseFile(path, false, true);
        if (b < 0) return b;
        TBase& base = *catalogue.Bases[size_t(b)];
        // The cached base is shared by every run: never written back. The target is a copy of its
        // own and takes records only while it may be written.
        if (b == 0) base.ini->ReadOnly = true;
        fileBytes[b] = base.ini->Serialize();
        return b;
    }
    bool OpenSource(int records) {
        const std::string path = bench::CachedBase(records, false);
        if (path.empty() || Open(path) != 0) return false;
        list.ShowBase(0, -1, true);
        return list.ShowsRecords();
    }
    bool OpenTarget(int records) {
        const std::string path = bench::CachedBase(records, false);
        if (!folder.isValid()) return false;
        const QString copy = folder.filePath("target.ovb");
        if (!QFile::copy(QString::fromStdString(path), copy)) return false;
        return Open(copy.toStdString()) == 1;
    }
    // The base as it was read, with a log in memory only, shown with 1,000 marks spread over it.
    void Reset(int b) {
        TBase& base = *catalogue.Bases[size_t(b)];
        base.ini->LoadFromBytes(fileBytes[b]);
        catalogue.LoadBase(b);
        base.log = std::make_unique<TLog>();
        base.log->LogReadOnly = false;
        base.viewValid = false;
    }
    void MarkSpread() {
        list.ShowBase(0, -1, true);
        const int step = std::max(1, (list.RowCount() - 1) / 1000);
        for (int r = 1, marked = 0; r < list.RowCount() && marked < 1000; r += step, ++marked)
            list.SetMark(r, true);
        ui.ClearTranscript();
    }
};

void BM_LendMarked(benchmark::State& state) {
    TLendingBases b;
    if (!b.OpenSource(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    b.ui.AnswerChoice(std::vector<int>{1});
    const int today = DayNumber(b.clock.Today());
    b.windows.onDate = [today](TDolgDialog& dialog) {
        dialog.DebtDate = today;
        return true;
    };
    size_t logged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Reset(0);
        b.MarkSpread();
        b.ui.AnswerChoice(std::vector<int>{1});
        state.ResumeTiming();
        LendRecords(b.lending, 0);
        logged = b.catalogue.Bases[0]->log->LogEntries.size();
    }
    if (logged == 0) state.SkipWithError("nothing was lent");
    state.counters["logged"] = double(logged);
}

void BM_CopyRecords(benchmark::State& state) {
    TLendingBases b;
    const int records = int(state.range(0));
    if (!b.OpenSource(records) || !b.OpenTarget(records))
        return state.SkipWithError("the bases could not be opened");
    TCopyContext copy{b.catalogue, b.list, b.window, b.ui, b.clock, [&b](TCopyToDialog& dialog) {
                          // Every column onto its twin of the same design.
                          for (size_t i = 0; i < dialog.Candidates.size(); ++i) {
                              const auto& offered = dialog.Candidates[i];
                              const auto twin = std::find(offered.begin(), offered.end(), int(i));
                              dialog.Chosen[i] = twin == offered.end() ? -1 : int(twin - offered.begin());
                          }
                          return dialog.Accept(b.ui);
                      }};
    int copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Reset(0);
        b.Reset(1);
        b.MarkSpread();
        state.ResumeTiming();
        copied = CopyRecordsTo(copy, 0, 1);
    }
    if (copied != 1000) state.SkipWithError("not every marked record was copied");
    state.counters["copied"] = double(copied);
}

} // namespace

namespace {
const bool kRegistered = [] {
    orvisto::bench::Register("BM_LendMarked", BM_LendMarked, {10000, 100000});
    orvisto::bench::Register("BM_CopyRecords", BM_CopyRecords, {10000, 100000});
    return true;
}();
} // namespace
