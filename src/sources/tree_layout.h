// The rows of a run with -r: the tree the walk found, which file or folder
// each row of the table is, and the tree as the packing rule sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packing/folder_tree.h"
#include "sources/row_sources.h"
#include "sources/source_tree.h"

namespace velm {

struct TreeLayout {
  SourceTree tree;
  std::vector<TreeRow> rows;  // per row of the table
  // Per folder of the tree, its folder in `packing`: a folder without a name
  // of its own is the folder that holds it.
  std::vector<std::uint32_t> packed_folders;
  FolderTree packing;

  // The source of a row, as the console names it.
  std::string source_path(std::size_t row) const {
    const TreeRow& at = rows[row];
    return at.folder ? tree.folder_source_path(at.index) : tree.file_source_path(at.index);
  }
};

}  // namespace velm
