// The together picker against its plain pass (TogetherReference), side by
// side over whole runs of random trees (folders of few files and of many,
// depth, names of 1 to 20 entries, entries and folders' lines, empty
// folders, rows in the root, rows in any order) onto simulated disks (blank
// or holding folders already, of the units' size or another, small ones;
// clusters of 512 to 4096 bytes), with rows passed over, disks that end
// early and picks asked again with fewer clusters. A run stops at the first
// pick where the two differ; a unit that lands on two disks though none of
// its rows was passed over, refused or asked for again is a failure too.
//
// The input chooses the shape and seeds a generator for the rest. Each
// input drives one run of at most VELM_FUZZ_PICKS picks (from the
// environment; 2000 when unset); at exit the target prints how many picks
// it compared in all.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pick_count.h"
#include "support/together_runs.h"

namespace {

velm::fuzz::PickCount picks{"together_picker"};
using velm::fuzz::pick_budget;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool small_disks = in.ConsumeBool();
  const velm::TogetherRunShape shape{
      .folders = in.ConsumeIntegralInRange(0, 80),
      .depth = in.ConsumeIntegralInRange(1, 10),
      .longest_name = in.ConsumeIntegralInRange(1, 20),
      .small_rows = in.ConsumeIntegralInRange(0, 6),
      .big_percent = in.ConsumeIntegralInRange(0, 100),
      .big_rows = in.ConsumeIntegralInRange(1, 40),
      .root_rows = in.ConsumeIntegralInRange(0, 40),
      .entry_percent = in.ConsumeIntegralInRange(0, 100),
      .folder_line_percent = in.ConsumeIntegralInRange(0, 100),
      .empty_folder_percent = in.ConsumeIntegralInRange(0, 100),
      .sizes = in.ConsumeIntegralInRange(0, 2),
      .clusters =
          small_disks ? in.ConsumeIntegralInRange(0, 200) : in.ConsumeIntegralInRange(200, 200000),
      .root_entries =
          small_disks ? in.ConsumeIntegralInRange(0, 40) : in.ConsumeIntegralInRange(16, 512),
      .cluster_bytes = in.ConsumeIntegralInRange(0, 2),
      .other_disk_percent = in.ConsumeIntegralInRange(0, 100),
      .loaded_percent = in.ConsumeIntegralInRange(0, 100),
      .pass_over_percent = in.ConsumeIntegralInRange(0, 30),
      .refuse_percent = in.ConsumeIntegralInRange(0, 10),
      .requery_percent = in.ConsumeIntegralInRange(0, 20),
  };
  const velm::TogetherRunResult result =
      velm::compare_together_run(shape, in.ConsumeIntegral<std::uint64_t>(), pick_budget());
  picks.compared += result.picks;
  if (!result.same) {
    std::fprintf(stderr, "together_picker: %s\n", result.difference.c_str());
    std::abort();
  }
  if (result.split_units != 0) {
    std::fprintf(stderr, "together_picker: %lld unit(s) on two disks\n",
                 static_cast<long long>(result.split_units));
    std::abort();
  }
  return 0;
}
