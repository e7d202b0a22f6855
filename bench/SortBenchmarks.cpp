// Sorting benchmarks: SortBase on the generated bases of 10000 and 100000 records, by the first
// column of each kind (text, digits, date, single choice), ascending, by the texts' bytes; and by the
// first text column in the collation of the interface language (Russian). Budgets:
//   BM_SortBase/100000/<kind>      <= 3 x BM_ReadFile/100000
//   BM_SortBase/100000/collated    <= 2 x BM_SortBase/100000/text
// Each case loads its base once; before every iteration, outside the timed region, the same rows
// are moved back into the order they had in the file, so every iteration sorts the base as the
// program does right after opening it. (A sort that follows another reads rows scattered in
// memory and takes longer.) Every iteration sorts every row: the digits column is in file order
// already, which the sort would otherwise find in one reading and stop.
#include "OpenedBase.h"

#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/Catalogue.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace orvisto;

struct TSortKind {
    const char* name;
    std::function<bool(int32_t)> matches;
    bool collated = false;
};

const TSortKind kKinds[] = {
    {"text", [](int32_t t) { return t == ctText; }},
    {"number", [](int32_t t) { return t == ctDigits; }},
    {"date", [](int32_t t) { return t == ctDate; }},
    {"dictionary", [](int32_t t) { return IsSingleChoice(t); }},
    {"collated", [](int32_t t) { return t == ctText; }, true},
};

// A catalogue with the ports it needs, holding one opened base.
using TLoadedBase = bench::TOpenedBase<TScriptedUserInterface>;

void SortCase(benchmark::State& state, int records, const TSortKind& kind) {
    const std::string path = bench::CachedBase(records, false);
    if (path.empty()) {
        state.SkipWithError("the generated base could not be written");
        return;
    }
    auto loaded = std::make_unique<TLoadedBase>();
    loaded->setup.LogEnabled = false; // opens the log read-only: no log file beside the cached base
    loaded->setup.CollatedSort = kind.collated;
    if (kind.collated) LoadLanguageFromBytes("QtLanguage = ru\n");
    if (loaded->catalogue.OpenBaseFile(path, false, true) != 0) {
        state.SkipWithError("the generated base could not be opened");
        return;
    }
    TBase& base = *loaded->catalogue.Bases[0];
    // The cached base is shared by every run: nothing of this one may be written back.
    base.ini->ReadOnly = true;
    if (base.log) base.log->LogReadOnly = true;

    int column = -1;
    for (int c = 0; c < base.cols && column < 0; ++c)
        if (kind.matches(base.columns[size_t(c)].colType)) column = c;
    if (column < 0) {
        state.SkipWithError("the generated base has no column of this kind");
        return;
    }
    base.filter.sortCol = column;
    base.filter.sortBack = false;

    // Record keys are unique within a base: each row finds its place in the file by its key.
    std::unordered_map<std::string, size_t> filePlace;
    for (size_t i = 0; i < base.base.size(); ++i) filePlace.emplace(base.base[i].Text(rfKey), i);
    TRowList fileOrder(base.base.size());
    TSpeedOptions wholeSort;
    wholeSort.placeLastRow = false;
    for (auto _ : state) {
        state.PauseTiming();
        for (TRow& row : base.base) fileOrder[filePlace[row.Text(rfKey)]] = std::move(row);
        base.base.swap(fileOrder);
        loaded->ui.ClearTranscript();
        state.ResumeTiming();
        SortBase(base, loaded->setup, loaded->ui, wholeSort);
    }
    state.counters["rows"] = double(base.base.size());
}

const bool kRegistered = [] {
    for (const int records : {10000, 100000}) {
        for (const TSortKind& kind : kKinds) {
            const std::string name = "BM_SortBase/" + std::to_string(records) + "/" + kind.name;
            bench::Register(name,
                            [records, &kind](benchmark::State& state) { SortCase(state, records, kind); });
        }
    }
    return true;
}();

} // namespace
