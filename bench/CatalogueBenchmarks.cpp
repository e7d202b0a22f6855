// Opening and closing bases as the program does: OpenBaseFile until the rows are loaded and sorted,
// the same for a base protected by a full password, and closing a base after one change (the base
// and its log written out). Budgets, medians in one run:
//   BM_OpenBase/100000           <= 10 x BM_ReadFile/100000
//   BM_OpenProtectedBase/100000  <= 18 x BM_ReadFile/100000
//   BM_CloseBase/100000          <=  8 x BM_WriteFile/100000
// peak_MB is the peak resident memory of the case; the goal is under 4 times file_MB.
#include "BaseGenerator.h"
#include "BenchMemory.h"
#include "OpenedBase.h"

#include "platform/ScriptedUserInterface.h"
#include "storage/LogFile.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace orvisto;

// A silent user who types the benchmark password whenever asked.
class TBenchUser : public TScriptedUserInterface {
public:
    TPasswordAnswer AskPassword(const std::string&, bool) override {
        return {TPasswordOutcome::Ok, bench::kBenchPassword};
    }
    void ShowProgress(const std::string&) override {}
    void HideProgress() override {}
};

struct TSession : bench::TOpenedBase<TBenchUser, bench::TSortingWindow> {
    TSession() { setup.LogEnabled = true; }
};

void SetCounters(benchmark::State& state, const std::string& path) {
    state.counters["peak_MB"] = bench::PeakMegabytes();
    state.counters["file_MB"] = double(QFileInfo(QString::fromStdString(path)).size()) / (1024.0 * 1024.0);
}

void OpenCase(benchmark::State& state, bool protectedBase) {
    const std::string path = bench::CachedBase(int(state.range(0)), protectedBase);
    if (path.empty()) return state.SkipWithError("the generated base could not be written");
    bench::ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<TSession>();
        session->setup.LogEnabled = false; // the cached base must not grow a log
        state.ResumeTiming();
        if (session->catalogue.OpenBaseFile(path, false, true) != 0) return state.SkipWithError("not opened");
        state.PauseTiming();
        session->catalogue.Bases[0]->ini->ReadOnly = true; // shared by every run: never written
        session.reset();
        state.ResumeTiming();
    }
    SetCounters(state, path);
}

void BM_OpenBase(benchmark::State& state) {
    OpenCase(state, false);
}
void BM_OpenProtectedBase(benchmark::State& state) {
    OpenCase(state, true);
}

void BM_CloseBase(benchmark::State& state) {
    const std::string cached = bench::CachedBase(int(state.range(0)), false);
    if (cached.empty()) return state.SkipWithError("the generated base could not be written");
    const std::string path = cached + ".close.ovb";
    bench::ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(QString::fromStdString(path));
        QFile::copy(QString::fromStdString(cached), QString::fromStdString(path));
        auto session = std::make_unique<TSession>();
        if (session->catalogue.OpenBaseFile(path, false, true) != 0) return state.SkipWithError("not opened");
        TBase& base = *session->catalogue.Bases[0];
        base.ini->WriteString(base.base[0].Text(rfKey), ColumnKey(0), "changed");
        base.log->AddEntry(laEditRecord, wpDate | wpTime, base, "changed", base.base[0].Text(rfKey), "0",
                           46000.5);
        state.ResumeTiming();
        if (!session->catalogue.CloseCurrentBase()) return state.SkipWithError("not written");
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    QFile::remove(QString::fromStdString(path));
    QFile::remove(QString::fromStdString(ChangeFileExt(path, ".log")));
    SetCounters(state, cached);
}

const bool kRegistered = [] {
    bench::Register("BM_OpenBase", BM_OpenBase, {10000, 100000});
    bench::Register("BM_OpenProtectedBase", BM_OpenProtectedBase, {10000, 100000});
    bench::Register("BM_CloseBase", BM_CloseBase, {10000, 100000});
    return true;
}();

} // namespace
