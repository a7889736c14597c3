#include "support/file_rows.h"

#include <functional>

#include "names/full_name.h"

namespace velm {

FileTable make_table(const std::vector<FileRow>& rows) {
  FileTable table;
  create_file_table(table, rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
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

Sources sources_of(const std::vector<FileRow>& rows, const std::string& working_directory) {
  Sources sources;
  sources.table = make_table(rows);
  sources.tree.folders.emplace_back();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    WalkedFile file;
    file.source = keep_text(sources.tree.names, rows[row].path);
    if (rows[row].bytes >= 0) {
      file.size = static_cast<std::uint64_t>(rows[row].bytes);
      file.device = sources.table.identities[row].device;
      file.inode = sources.table.identities[row].inode;
    }
    sources.tree.files.push_back(file);
    sources.rows.push_back({.index = static_cast<std::uint32_t>(row), .folder = false});
    if (const Result<std::string> full = full_name(working_directory, rows[row].path); !full) {
      sources.unnamed.emplace_back(row, full.error());
    }
  }
  sources.tree.folders[disk_root].file_count = static_cast<std::uint32_t>(rows.size());
  sources.tree.folders[disk_root].holds_anything = !rows.empty();
  lay_out(sources);
  return sources;
}

void store_files(FakePlatform& platform, const std::vector<FileRow>& rows) {
  for (const FileRow& row : rows) {
    if (row.bytes >= 0) {
      platform.add_file(row.path, std::string(static_cast<std::size_t>(row.bytes), 'x'));
    }
  }
}

}  // namespace velm
