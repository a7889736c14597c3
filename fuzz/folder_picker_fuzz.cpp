// Both plans of the folder picker (the need tree and the spines) against
// select_next_file_in_tree, side by side over whole
// runs of random trees (depth, names of 1 to 20 entries, entries and
// folders' lines, empty folders, rows in the root, big top folders with
// long spines and rows in their spines, big folders below them; rows
// anywhere in the table, or folder by folder as the walk lays them out) onto
// simulated disks (blank or holding folders already, with free runs inside
// them; small ones; clusters of 512 to 4096 bytes), with rows passed over, copies
// refused and picks asked again with fewer clusters. A run stops at the
// first pick where they differ.
//
// The input chooses the shape and seeds a generator for the rest. Each
// input drives one run of at most VELM_FUZZ_PICKS picks (from the
// environment; 2000 when unset); at exit the target prints how many picks
// it compared in all.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pick_count.h"
#include "support/folder_runs.h"

namespace {

velm::fuzz::PickCount picks{"folder_picker"};
using velm::fuzz::pick_budget;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool small_disks = in.ConsumeBool();
  const velm::FolderRunShape shape{
      .rows = in.ConsumeIntegralInRange(0, 400),
      .folders = in.ConsumeIntegralInRange(0, 120),
      .depth = in.ConsumeIntegralInRange(1, 12),
      .longest_name = in.ConsumeIntegralInRange(1, 20),
      .root_row_percent = in.ConsumeIntegralInRange(0, 100),
      .entry_percent = in.ConsumeIntegralInRange(0, 100),
      .folder_line_percent = in.ConsumeIntegralInRange(0, 100),
      .empty_folder_percent = in.ConsumeIntegralInRange(0, 100),
      .sizes = in.ConsumeIntegralInRange(0, 2),
      .clusters =
          small_disks ? in.ConsumeIntegralInRange(0, 200) : in.ConsumeIntegralInRange(200, 200000),
      .root_entries =
          small_disks ? in.ConsumeIntegralInRange(0, 40) : in.ConsumeIntegralInRange(16, 512),
      .cluster_bytes = in.ConsumeIntegralInRange(0, 2),
      .loaded_percent = in.ConsumeIntegralInRange(0, 100),
      .pass_over_percent = in.ConsumeIntegralInRange(0, 30),
      .refuse_percent = in.ConsumeIntegralInRange(0, 10),
      .requery_percent = in.ConsumeIntegralInRange(0, 20),
      .tops = in.ConsumeIntegralInRange(0, 4),
      .spine = in.ConsumeIntegralInRange(1, 10),
      .spine_row_percent = in.ConsumeIntegralInRange(0, 30),
      .big_below = in.ConsumeIntegralInRange(0, 6),
      .walk_order = in.ConsumeBool(),
  };
  const velm::FolderRunResult result =
      velm::compare_folder_run(shape, in.ConsumeIntegral<std::uint64_t>(), pick_budget());
  picks.compared += result.picks;
  if (!result.same) {
    std::fprintf(stderr, "folder_picker: %s\n", result.difference.c_str());
    std::abort();
  }
  return 0;
}
