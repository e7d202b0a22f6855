// The record list over a whole base. FindAll over the 100,000 generated records (every shown column
// as displayed and every description) for a three-letter text found in about 1 % of the records,
// picked from the base's own values outside the timed region; and the fit of the columns to their
// content, measured in the default font (less than one repaint of the list). Budgets:
//   BM_FindAll/100000     <= 2 x BM_ReadFile/100000
//   BM_FitColumns/100000  <= BM_SortBase/100000/text
#include "OpenedBase.h"

#include "list/FindAll.h"
#include "platform/ScriptedUserInterface.h"

#include <QFont>
#include <QFontMetrics>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <numeric>
#include <string>

namespace {

using namespace orvisto;

// A text of three ASCII letters, taken from the records' first text column, whose hits come
// closest to 1 % of the records.
std::string OnePercentText(const TBase& base, const std::vector<int>& all) {
    std::map<std::string, int> seen;
    for (size_t r = 0; r < base.base.size(); r += 97) {
        const std::string_view name = base.base[r][size_t(rfFirstColumn)];
        for (size_t i = 0; i + 3 <= name.size() && i < 12; ++i) {
            const std::string_view t = name.substr(i, 3);
            if (std::all_of(t.begin(), t.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
                seen.emplace(std::string(t), 0);
        }
        if (seen.size() > 60) break;
    }
    const double wanted = 0.01 * double(base.base.size());
    std::string best;
    double bestDistance = 1e18;
    for (auto& [text, hits] : seen) {
        hits = int(FindAll(base, all, text, "Yes", "No").size());
        const double distance = std::abs(double(hits) - wanted);
        if (hits > 0 && distance < bestDistance) {
            bestDistance = distance;
            best = text;
        }
    }
    return best;
}

void BM_FindAll(benchmark::State& state) {
    auto loaded = std::make_unique<bench::TOpenedBase<TScriptedUserInterface>>();
    loaded->setup.LogEnabled = false; // the log read-only: nothing written beside the shared base
    if (!loaded->OpenCached(int(state.range(0)), false)) {
        state.SkipWithError("the generated base could not be made or opened");
        return;
    }
    const TBase& base = loaded->Base();
    std::vector<int> all(base.base.size());
    std::iota(all.begin(), all.end(), 0);
    const std::string text = OnePercentText(base, all);
    if (text.empty()) {
        state.SkipWithError("no three-letter text of the base's values");
        return;
    }
    size_t hits = 0;
    for (auto _ : state) {
        const std::vector<int> found = FindAll(base, all, text, "Yes", "No");
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits_percent"] = 100.0 * double(hits) / double(all.size());
}

void BM_FitColumns(benchmark::State& state) {
    auto loaded = std::make_unique<bench::TOpenedBase<TScriptedUserInterface>>();
    loaded->setup.LogEnabled = false;
    if (!loaded->OpenCached(int(state.range(0)), true)) {
        state.SkipWithError("the generated base could not be made or opened");
        return;
    }
    const QFontMetrics metrics{QFont()};
    auto width = [&](std::string_view t) {
        return metrics.horizontalAdvance(QString::fromUtf8(t.data(), qsizetype(t.size())));
    };
    for (auto _ : state) loaded->list.FitColumnsToContent(1200, width);
    state.counters["first_width"] = loaded->list.ColumnWidth(kFirstDataCol);
}

const bool kRegistered = [] {
    bench::Register("BM_FindAll", BM_FindAll, {10000, 100000});
    bench::Register("BM_FitColumns", BM_FitColumns, {10000, 100000});
    return true;
}();

} // namespace
