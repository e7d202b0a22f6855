// The command-line program's check of a large base, run as `orvisto check BASE` runs it (the
// settings and the language loaded, the base opened for reading, every finding looked for), its
// output thrown away. Budget, medians in one run:
//   BM_CheckBase/100000  <= 3 x BM_OpenBase/100000
#include "BaseGenerator.h"
#include "BenchMemory.h"
#include "Measured.h"

#include "cli/CommandLine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void BM_CheckBase(benchmark::State& state) {
    const std::string path = orvisto::bench::CachedBase(int(state.range(0)), false);
    if (path.empty()) return state.SkipWithError("the generated base could not be written");
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) return state.SkipWithError("no /dev/null");
    const orvisto::cli::TStreams streams{stdin, sink, sink};
    const std::string settings = path + ".none.ini";
    orvisto::bench::ResetPeakMemory();
    for (auto _ : state) {
        const int code = orvisto::cli::Run({"--settings", settings, "check", path}, streams);
        if (code == orvisto::cli::exUsage) return state.SkipWithError("refused as a usage error");
    }
    std::fclose(sink);
    state.counters["peak_MB"] = orvisto::bench::PeakMegabytes();
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_CheckBase", BM_CheckBase)
        ->Arg(10000)
        ->Arg(100000)
        ->Apply(orvisto::bench::Measured);
    return true;
}();

} // namespace
