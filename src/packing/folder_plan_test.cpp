#include "packing/folder_plan.h"

#include <gtest/gtest.h>

#include "packing/folder_runs.h"

namespace velm {
namespace {

struct RunCase {
  const char* name;
  FolderRunShape shape;
  int seeds = 40;
};

TEST(FolderPackingPlan, PicksAsTheLinearPassOverWholeRuns) {
  const RunCase cases[] = {
      {.name = "flat folders, floppy files",
       .shape = {.rows = 300, .folders = 12, .depth = 1, .sizes = 1}},
      {.name = "deep tree, long names, small disks",
       .shape = {.rows = 150,
                 .folders = 40,
                 .depth = 6,
                 .longest_name = 20,
                 .sizes = 0,
                 .clusters = 40,
                 .root_entries = 16}},
      {.name = "entries and folder lines",
       .shape = {.rows = 200,
                 .folders = 30,
                 .depth = 4,
                 .longest_name = 6,
                 .entry_percent = 60,
                 .folder_line_percent = 40,
                 .sizes = 1}},
      {.name = "empty folders, rows in the root",
       .shape = {.rows = 60,
                 .folders = 40,
                 .depth = 3,
                 .root_row_percent = 30,
                 .empty_folder_percent = 70,
                 .clusters = 30,
                 .root_entries = 12}},
      {.name = "loaded disks, passed over, refused, asked again",
       .shape = {.rows = 200,
                 .folders = 30,
                 .depth = 4,
                 .longest_name = 8,
                 .entry_percent = 30,
                 .folder_line_percent = 30,
                 .empty_folder_percent = 30,
                 .sizes = 1,
                 .clusters = 900,
                 .cluster_bytes = 2,
                 .loaded_percent = 50,
                 .pass_over_percent = 10,
                 .refuse_percent = 3,
                 .requery_percent = 10}},
      {.name = "wide sizes, units per disk",
       .shape = {.rows = 100,
                 .folders = 10,
                 .depth = 2,
                 .entry_percent = 30,
                 .sizes = 2,
                 .clusters = 2000000000,
                 .cluster_bytes = 1}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int seed = 0; seed < c.seeds; ++seed) {
      const FolderRunResult result =
          compare_folder_run(c.shape, static_cast<std::uint64_t>(seed), 5000);
      ASSERT_TRUE(result.same) << "seed " << seed << ", " << result.difference;
    }
  }
}

}  // namespace
}  // namespace velm
