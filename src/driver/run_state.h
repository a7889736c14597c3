// The run-wide values, set up at start-up and shared by the analysis, the
// selection and the disk loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packing/file_table.h"

namespace velm {

struct RunState {
  std::vector<std::string> words;  // command words after the start-up layer; word 0 is the program
  std::string program_path;
  int option_words = 0;      // 1 when word 1 is the log option
  int log_handle = -1;       // the open copy log, or -1
  int target_drive = 0;      // 1 = A:, 2 = B:
  bool drive_given = false;  // the last word named the drive
  std::int64_t count = 0;    // number of path words

  FileTable table;
  std::int64_t remaining = 0;          // files found and not yet handled
  std::int64_t description_bytes = 0;  // entry bytes appended to the current disk's list
  std::uint64_t last_unused = 0;       // bytes unused on the disk just finished
};

inline char drive_letter(const RunState& run) { return static_cast<char>(64 + run.target_drive); }

// The path word of file-table row `row`.
inline const std::string& path_word(const RunState& run, std::int64_t row) {
  return run.words[static_cast<std::size_t>(run.option_words + 1 + row)];
}

}  // namespace velm
