/*
 * Turns one list of rows into a file table and into files of the in-memory machine, so that both
 * agree; a negative size makes a row missing in the table and leaves its file out of the machine.
 */
#include "support/file_rows.h"

#include <functional>

namespace velm {

FileTable make_table(const std::vector<FileRow>& rows) {
  FileTable table;
  create_file_table(table, rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Missing rows store their path too, which keeps paths in step with row numbers.
    table.paths.push_back(rows[row].path);
    if (rows[row].bytes < 0) {
      set_file_missing(table, row);
      continue;
    }
    // One file per path, as the in-memory machine tells files apart.
    set_file_size(table, row, static_cast<std::uint64_t>(rows[row].bytes),
                  FileIdentity{1, std::hash<std::string>()(rows[row].path)});
    if (!rows[row].entry.empty()) {
      set_description(table, row, rows[row].entry);
    }
  }
  return table;
}

void store_files(FakePlatform& platform, const std::vector<FileRow>& rows) {
  for (const FileRow& row : rows) {
    if (row.bytes >= 0) {
      platform.add_file(row.path, std::string(static_cast<std::size_t>(row.bytes), 'x'));
    }
  }
}

}  // namespace velm
