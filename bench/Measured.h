#pragma once
// How every benchmark reports: milliseconds of wall time, five repetitions, their aggregates only.
// The budgets are judged on the median of those five. Register is the one way a case joins the
// program.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvisto::bench {

inline void Measured(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

// Registers a case over the given sizes, reported as every case is (Measured.h).
template <class Case>
benchmark::internal::Benchmark* Register(const std::string& name, Case&& run,
                                         const std::vector<int64_t>& sizes = {}) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), std::forward<Case>(run));
    for (const int64_t n : sizes) b->Arg(n);
    return b->Apply(Measured);
}

} // namespace orvisto::bench
