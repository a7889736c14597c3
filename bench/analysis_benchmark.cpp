// Time of the analysis pass over n files in one directory whose list has n
// lines, against the in-memory platform.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <vector>

#include "descriptions/description_lookup.h"
#include "sources/analysis.h"
#include "support/fake_platform.h"

namespace {

std::string file_name(std::int64_t i) { return "FILE" + std::to_string(i) + ".DAT"; }

// n files of various sizes in /src, each with its line in /src/DESCRIPT.ION,
// the lines in the reverse order of the path words.
void set_up(velm::FakePlatform& fake, std::vector<std::string>& paths, std::int64_t n) {
  std::string list;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string path = "/src/" + file_name(i);
    fake.add_file(path, "");
    fake.reported_sizes[path] = static_cast<std::uint64_t>(i) * 37 % 1500000;
    paths.push_back(path);
  }
  for (std::int64_t i = n - 1; i >= 0; --i) {
    list += file_name(i) + " description of file number " + std::to_string(i) + "\r\n";
  }
  fake.add_file("/src/DESCRIPT.ION", list);
}

void analysis(benchmark::State& state) {
  velm::FakePlatform fake;
  std::vector<std::string> paths;
  set_up(fake, paths, state.range(0));
  for (auto _ : state) {
    fake.console.clear();
    velm::Sources sources = velm::analyse_files(fake, paths);
    benchmark::DoNotOptimize(sources.table.descriptions.data());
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
  std::vector<std::string> paths;
  set_up(fake, paths, state.range(0));
  for (auto _ : state) {
    for (std::size_t row = 0; row < paths.size(); ++row) {
      std::vector<velm::FileStatus> lists;
      velm::read_descriptions(
          fake, paths, {row},
          [](std::size_t, std::string entry) { benchmark::DoNotOptimize(entry.data()); }, lists);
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
