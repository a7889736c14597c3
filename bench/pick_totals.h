// What a whole run of a picker counts, and how the packing benchmarks show
// it: the picks, the disks, and the time per pick.
#ifndef VELM_BENCH_PICK_TOTALS_H
#define VELM_BENCH_PICK_TOTALS_H

#include <benchmark/benchmark.h>

#include <cstdint>

namespace velm::bench {

struct Totals {
  std::int64_t picks = 0;
  std::int64_t disks = 0;
};

inline void report(benchmark::State& state, const Totals& totals) {
  state.counters["picks"] = static_cast<double>(totals.picks);
  state.counters["disks"] = static_cast<double>(totals.disks);
  state.counters["per_pick"] = benchmark::Counter(
      static_cast<double>(totals.picks),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace velm::bench

#endif
