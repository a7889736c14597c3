// Test helper: a run state with path words and a file table built from rows,
// as the analysis would leave it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "fake_platform.h"

namespace velm {

struct FileRow {
  std::string path;
  std::int64_t bytes = 0;  // -1: not found
  std::string entry;       // description line; "" = none
};

// words = program, the paths, then the drive word; count, remaining and the
// table follow the rows (units rounded up, description_length = entry + 1).
RunState make_run(const std::vector<FileRow>& rows, int target_drive = 1);

// Stores every found row's file in the fake, `bytes` bytes long.
void store_files(FakePlatform& platform, const std::vector<FileRow>& rows);

}  // namespace velm
