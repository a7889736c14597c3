// Test helper: a file table built from rows, as the analysis would leave it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packing/file_table.h"
#include "sources/sources.h"
#include "support/fake_platform.h"

namespace velm {

struct FileRow {
  std::string path;
  std::int64_t bytes = 0;  // -1: not found
  std::string entry;       // description line; "" = none
};

// One row per FileRow, in order: units rounded up, description_length = entry + 1.
FileTable make_table(const std::vector<FileRow>& rows);

// The sources of a run without -r over the rows' paths, as the analysis would leave them:
// the table of make_table, each path a file of the root named on the disk as the last
// component of its full name in `working_directory`.
Sources sources_of(const std::vector<FileRow>& rows,
                   const std::string& working_directory = "/home/user");

// Stores every found row's file in the fake, `bytes` bytes long.
void store_files(FakePlatform& platform, const std::vector<FileRow>& rows);

}  // namespace velm
