// The filter pass alone over a loaded base, per kind of condition, and a structure change that
// deletes a middle column of the loaded base (every record's keys renamed, the write-out included).
// Budgets, medians in one run:
//   BM_FilterBase/100000/<kind>  <= 2 x BM_ReadFile/100000
//   BM_DeleteColumn/100000       <= 4 x BM_OpenBase/100000
#include "OpenedBase.h"

#include "design/BaseSetup.h"
#include "list/RecordFilter.h"
#include "platform/DesignWindows.h"
#include "platform/ScriptedUserInterface.h"
#include "storage/BaseFormat.h"

#include <QDate>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace orvisto;

// Agrees to each yes/no question, so a command that asks for confirmation runs through unattended,
// and leaves progress calls without effect.
class TQuietUser : public TScriptedUserInterface {
public:
    bool AskYesNo(const std::string&) override { return true; }
    void ShowProgress(const std::string&) override {}
    void HideProgress() override {}
};

using TDesignSession = bench::TOpenedBase<TQuietUser>;

// A calendar date as the decimal text of its day number; the date condition joins two of these
// into a range.
std::string Day(int y, int m, int d) {
    return std::to_string(DayNumber(QDate(y, m, d)));
}

// Loads the base and sets a single condition before the loop, so the timed region holds FilterPass
// and no opening cost. The values of kind follow the order of kinds[] in the registration below.
void FilterCase(benchmark::State& state, int records, int kind) {
    TDesignSession session;
    if (!session.OpenCached(records, false)) return state.SkipWithError("the base could not be opened");
    TBase& base = session.Base();
    // One empty string per column leaves just the column set below with a condition, and makes the
    // indexes up to 8 valid for the ten generated columns.
    base.filter.values.assign(size_t(base.cols), std::string());
    switch (kind) {
    case 0:
        base.filter.values[5] = "*о*е*";
        break; // wildcard over the text column
    case 1:
        // The same two letters as in the wildcard case, without asterisks, matched through the
        // other setting. The session is local, so the switched flags do not reach the other kinds.
        session.setup.UseWildCards = false;
        session.setup.AsSubString = true;
        base.filter.values[5] = "ое";
        break;
    case 2:
        base.filter.values[8] = Day(1990, 1, 1) + "-" + Day(2010, 12, 31);
        break;
    case 3:
        base.filter.values[3] = "2;5";
        break;
    }
    size_t passed = 0;
    for (auto _ : state) {
        const std::vector<int> shown = FilterPass(base, session.setup);
        passed = shown.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["passed"] = double(passed);
}

void BM_DeleteColumn(benchmark::State& state) {
    const std::string cached = bench::CachedBase(int(state.range(0)), false);
    if (cached.empty()) return state.SkipWithError("the generated base could not be written");
    const std::string path = cached + ".design.ovb";
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting the column rewrites the copy, so each iteration starts from a fresh one.
        // QFile::copy does not overwrite, hence the removal first.
        QFile::remove(QString::fromStdString(path));
        QFile::copy(QString::fromStdString(cached), QString::fromStdString(path));
        auto session = std::make_unique<TDesignSession>();
        session->setup.LogEnabled = false;
        if (session->catalogue.OpenBaseFile(path, false, true) != 0) return state.SkipWithError("not opened");
        TScriptedDesignWindows windows;
        // Called from within ConfigureBaseCommand, so selecting and deleting the column count
        // towards the measured time.
        windows.onBaseSetup = [&](TBaseSetup& s) {
            s.SelectRow(6); // the text column, in the middle
            return s.DeleteColumn(session->ui);
        };
        state.ResumeTiming();
        if (ConfigureBaseCommand(session->catalogue, 0, windows, session->ui) < 0)
            return state.SkipWithError("not changed");
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    QFile::remove(QString::fromStdString(path));
}

const bool kRegistered = [] {
    const char* const kinds[] = {"wildcard", "substring", "date", "dictionary"};
    // The size stands in the middle of the name, as in BM_FilterBase/10000/wildcard, so each size
    // is registered separately. The lambda copies n and kind because it runs after these loops
    // have ended.
    for (int kind = 0; kind < 4; ++kind)
        for (const int n : {10000, 100000})
            bench::Register("BM_FilterBase/" + std::to_string(n) + "/" + kinds[kind],
                            [n, kind](benchmark::State& s) { FilterCase(s, n, kind); });
    bench::Register("BM_DeleteColumn", BM_DeleteColumn, {10000, 100000});
    return true;
}();

} // namespace
