// Test and fuzz helper: whole runs of random trees onto simulated disks,
// both plans of the folder picker and select_next_file_in_tree side by side.
#pragma once

#include <cstdint>
#include <string>

namespace velm {

struct FolderRunShape {
  int rows = 100;                // table rows
  int folders = 20;              // beside the root
  int depth = 3;                 // of the deepest folder
  int longest_name = 3;          // name entries, 1 to 20
  int root_row_percent = 10;     // rows named on the command line
  int entry_percent = 0;         // rows with a description entry
  int folder_line_percent = 0;   // folders with a line in their parent's list
  int empty_folder_percent = 0;  // folders without rows that are rows of their own
  int sizes = 0;                 // 0: tiny, 1: floppy files, 2: wide
  int clusters = 2847;           // of a blank disk
  int root_entries = 224;
  int cluster_bytes = 0;   // 0: 512; 1: 512 or 1024 per disk; 2: any of 512 to 4096 per disk
  int loaded_percent = 0;  // disks that start with folders on them
  int pass_over_percent = 0;
  int refuse_percent = 0;
  int requery_percent = 0;  // a pick asked again with fewer free clusters
  // When above 0: every folder hangs below one of this many top folders,
  // each the head of a chain of `spine` folders, and rows go into the
  // chains' folders (beside the lowest) only at spine_row_percent.
  int tops = 0;
  int spine = 1;
  int spine_row_percent = 0;
  // With tops: this many folders right below each chain's lowest folder,
  // beside the other folders there, each a place for rows and folders.
  int big_below = 0;
  // The rows folder by folder, the folders depth first, as the walk lays a
  // tree out (else each row goes anywhere in the table).
  bool walk_order = false;
};

struct FolderRunResult {
  std::int64_t picks = 0;  // compared
  bool same = true;
  std::string difference;  // the first, when not
};

// One run of at most `max_picks` picks.
FolderRunResult compare_folder_run(const FolderRunShape& shape, std::uint64_t seed,
                                   std::int64_t max_picks);

}  // namespace velm
