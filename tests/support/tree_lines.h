// For the tests of the walk: a SourceTree as lines of text, in its order.
#pragma once

#include <string>
#include <vector>

#include "sources/source_tree.h"

namespace velm {

// Each folder (the root's files first), then its files. A folder: "dir DISK
// <- SOURCE", a file: "file DISK <- SOURCE SIZE", each with ": ENTRY" when
// it has one; "(root)" for the disk path of a folder without a name;
// "empty" for a folder that holds nothing. A file listed under a folder
// that is not its own shows as "file of N".
inline std::vector<std::string> tree_lines(const SourceTree& tree) {
  std::vector<std::string> lines;
  for (std::uint32_t folder = 0; folder < tree.folders.size(); ++folder) {
    const WalkedFolder& record = tree.folders[folder];
    if (folder != disk_root) {
      const std::string disk = tree.folder_disk_path(folder);
      std::string line =
          "dir " + (disk.empty() ? "(root)" : disk) + " <- " + tree.folder_source_path(folder);
      if (record.description.length != 0) {
        line += ": " + std::string(tree.description_text(record.description));
      }
      if (!record.holds_anything) {
        line += " empty";
      }
      lines.push_back(line);
    }
    for (std::size_t file = record.first_file; file < record.first_file + record.file_count;
         ++file) {
      if (tree.files[file].folder != folder) {
        lines.push_back("file of " + std::to_string(tree.files[file].folder));
        continue;
      }
      std::string line = "file " + tree.file_disk_path(file) + " <- " +
                         tree.file_source_path(file) + " " + std::to_string(tree.files[file].size);
      if (tree.files[file].description.length != 0) {
        line += ": " + std::string(tree.description_text(tree.files[file].description));
      }
      lines.push_back(line);
    }
  }
  return lines;
}

// The console texts of the tree's warnings, in order.
inline std::vector<std::string> tree_warning_lines(const SourceTree& tree) {
  std::vector<std::string> lines;
  for (const SourceWarning& warning : tree.warnings) {
    lines.push_back(warning_text(warning));
  }
  return lines;
}

}  // namespace velm
