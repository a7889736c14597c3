/*
 * Turns a list of rows into a RunState and, separately, into files in a FakePlatform; a test that
 * needs both passes the same rows to each.
 */
#include "file_rows.h"

namespace velm {

RunState make_run(const std::vector<FileRow>& rows, int target_drive) {
  RunState run;
  run.words.push_back("/usr/bin/velm");
  run.program_path = "/usr/bin/velm";
  run.target_drive = target_drive;
  run.drive_given = true;
  run.count = static_cast<std::int64_t>(rows.size());
  for (const FileRow& row : rows) {
    run.words.push_back(row.path);
    Description description;
    // A missing file keeps its place with -1 units and an empty description, so row i is at index
    // i in each table column and at words[i + 1]. It counts in count but not in remaining: one
    // found and one missing row give 2 and 1.
    if (row.bytes < 0) {
      run.table.kb_units.push_back(-1);
      run.table.sector_units.push_back(-1);
    } else {
      const auto bytes = static_cast<std::uint64_t>(row.bytes);
      run.table.kb_units.push_back(static_cast<std::int64_t>(round_up(bytes, 1024)));
      run.table.sector_units.push_back(static_cast<std::int64_t>(round_up(bytes, 512)));
      if (!row.entry.empty()) {
        description.description_length = static_cast<std::int64_t>(row.entry.size()) + 1;
        description.description = row.entry;
      }
      ++run.remaining;
    }
    run.table.descriptions.push_back(description);
  }
  run.words.push_back(target_drive == 2 ? "b:" : "a:");
  return run;
}

void store_files(FakePlatform& platform, const std::vector<FileRow>& rows) {
  for (const FileRow& row : rows) {
    if (row.bytes >= 0) {
      platform.add_file(row.path, std::string(static_cast<std::size_t>(row.bytes), 'x'));
    }
  }
}

}  // namespace velm
