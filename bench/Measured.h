#pragma once
// How every benchmark reports: milliseconds of wall time, five repetitions, their aggregates only.
// The budgets are judged on the median of those five.

#include <benchmark/benchmark.h>

namespace orvisto::bench {

inline void Measured(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace orvisto::bench
