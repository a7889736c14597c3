/*
 * Feeds a table of run shapes, each under a range of seeds, to compare_folder_run and stops at the
 * first run whose result is not `same`. The shapes vary the tree, the descriptions and the state
 * of the disks. Within a case only the seed changes, so the case name and the seed in a failure
 * message identify the call to repeat.
 */
#include "packing/folder_plan.h"

#include <gtest/gtest.h>

#include "packing/folder_runs.h"

namespace velm {
namespace {

// Fields that a case leaves out keep the defaults of FolderRunShape, so a change to a default
// there also changes what these cases cover. The designated initializers have to follow the order
// in which the members are declared.
struct RunCase {
  const char* name;
  FolderRunShape shape;
  // Seeds run from 0 to seeds - 1. No case below sets its own count, so the nine cases make 9 * 40
  // = 360 calls.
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
      {.name = "one top folder with a long spine, floppy files",
       .shape = {.rows = 300,
                 .folders = 25,
                 .depth = 9,
                 .root_row_percent = 0,
                 .sizes = 1,
                 .tops = 1,
                 .spine = 5}},
      {.name = "big top folders, rows in their spines, entries and lines",
       .shape = {.rows = 250,
                 .folders = 30,
                 .depth = 7,
                 .longest_name = 6,
                 .root_row_percent = 5,
                 .entry_percent = 40,
                 .folder_line_percent = 40,
                 .empty_folder_percent = 30,
                 .sizes = 1,
                 .tops = 3,
                 .spine = 3,
                 .spine_row_percent = 1}},
      {.name = "spines on loaded disks, passed over, asked again, small disks",
       .shape = {.rows = 200,
                 .folders = 20,
                 .depth = 6,
                 .longest_name = 20,
                 .root_row_percent = 5,
                 .entry_percent = 20,
                 .folder_line_percent = 20,
                 .sizes = 0,
                 .clusters = 60,
                 .root_entries = 16,
                 .cluster_bytes = 2,
                 .loaded_percent = 60,
                 .pass_over_percent = 10,
                 .refuse_percent = 3,
                 .requery_percent = 10,
                 .tops = 2,
                 .spine = 4,
                 .spine_row_percent = 1}},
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
    // The trace lasts for one pass of the outer loop, so a failure under any of its seeds prints
    // the case name too.
    SCOPED_TRACE(c.name);
    for (int seed = 0; seed < c.seeds; ++seed) {
      const FolderRunResult result =
          compare_folder_run(c.shape, static_cast<std::uint64_t>(seed), 5000);
      // ASSERT leaves the test body at once: after the first differing seed neither the later
      // seeds nor the later cases run, and the message holds that one seed with its difference.
      ASSERT_TRUE(result.same) << "seed " << seed << ", " << result.difference;
    }
  }
}

}  // namespace
}  // namespace velm
