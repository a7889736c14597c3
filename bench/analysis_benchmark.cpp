// Time of the analysis pass over n files in one directory whose list has n
// lines, against the in-memory platform.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "descriptions/description_lookup.h"
#include "driver/run_state.h"
#include "fake_platform.h"
#include "packing/analysis.h"
#include "packing/file_table_create.h"

namespace {

std::string file_name(std::int64_t i) { return "FILE" + std::to_string(i) + ".DAT"; }

// n files of various sizes in /src, each with its line in /src/DESCRIPT.ION,
// the lines in the reverse order of the path words.
void set_up(velm::FakePlatform& fake, velm::RunState& run, std::int64_t n) {
  run.words = {"velm"};
  std::string list;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string path = "/src/" + file_name(i);
    fake.add_file(path, "");
    fake.reported_sizes[path] = static_cast<std::uint64_t>(i) * 37 % 1500000;
    run.words.push_back(path);
  }
  for (std::int64_t i = n - 1; i >= 0; --i) {
    list += file_name(i) + " description of file number " + std::to_string(i) + "\r\n";
  }
  fake.add_file("/src/DESCRIPT.ION", list);
  run.count = n;
}

void analysis(benchmark::State& state) {
  velm::FakePlatform fake;
  velm::RunState run;
  set_up(fake, run, state.range(0));
  for (auto _ : state) {
    fake.console.clear();
    if (velm::create_file_table(run, fake)) {
      state.SkipWithError("memory full");
      return;
    }
    velm::analyse_files(run, fake);
    benchmark::DoNotOptimize(run.table.descriptions.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(analysis)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// For comparison: every lookup reads and parses the list afresh.
void lookup_without_cache(benchmark::State& state) {
  velm::FakePlatform fake;
  velm::RunState run;
  set_up(fake, run, state.range(0));
  std::string entry;
  for (auto _ : state) {
    for (std::int64_t row = 0; row < run.count; ++row) {
      velm::DescriptionCache fresh;
      benchmark::DoNotOptimize(
          velm::find_description(fake, fresh, velm::path_word(run, row), entry));
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(lookup_without_cache)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
