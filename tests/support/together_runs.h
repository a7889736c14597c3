// Test, fuzz and benchmark helper: whole runs of random trees onto
// simulated disks, the together picker and its plain pass
// (TogetherReference) side by side.
#pragma once

#include <cstdint>
#include <string>

namespace velm {

struct TogetherRunShape {
  int folders = 30;      // beside the root
  int depth = 3;         // of the deepest folder
  int longest_name = 3;  // name entries, 1 to 20
  int small_rows = 4;    // at most, in a folder of few files
  int big_percent = 10;  // folders of many files (up to big_rows)
  int big_rows = 60;
  int root_rows = 5;      // rows named on the command line
  int entry_percent = 0;  // rows with a description entry
  int folder_line_percent = 0;
  int empty_folder_percent = 0;  // folders without rows that are rows of their own
  int sizes = 0;                 // 0: tiny, 1: floppy files, 2: wide
  int clusters = 2847;           // of a blank disk, the one the units are measured against
  int root_entries = 224;
  int cluster_bytes = 0;       // 0: 512; 1: 512 or 1024 per disk; 2: any of 512 to 4096 per disk
  int other_disk_percent = 0;  // disks of another size than the blank one
  int loaded_percent = 0;      // disks that start with folders on them
  int pass_over_percent = 0;
  int refuse_percent = 0;
  int requery_percent = 0;  // a pick asked again with fewer free clusters
};

struct TogetherRunResult {
  std::int64_t picks = 0;  // compared
  std::int64_t units = 0;  // of the run
  bool same = true;
  std::string difference;  // the first, when not
  // Units whose rows landed on more than one disk while none of them was passed over, refused
  // or asked again for.
  std::int64_t split_units = 0;
  std::int64_t disks = 0;
};

// One run of at most `max_picks` picks.
TogetherRunResult compare_together_run(const TogetherRunShape& shape, std::uint64_t seed,
                                       std::int64_t max_picks);

}  // namespace velm
