// What each row of the file table is for the disk loop: the file it copies,
// and where that goes on the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive.h"
#include "packing/file_table.h"
#include "result/result.h"
#include "sources/source_tree.h"

namespace velm {

// Where a row goes on the disk.
struct DiskPlace {
  Status named;   // errno when the name on the disk cannot be formed (no full name of the word)
  DiskPath path;  // with the word's own last component as the name when it cannot
};

// One piece of a file cut for --split: the row it is, where it lies in the
// file, and its name's number (NAME.001: the number 1 in 3 digits).
struct RowPiece {
  std::size_t row = 0;
  std::uint32_t number = 1;
  std::uint32_t digits = 3;
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  std::uint64_t file_bytes = 0;  // the whole file, as measured
};

// The name of a piece: "report.pdf.001".
std::string piece_name(std::string_view name, const RowPiece& piece);

// A row of a run with -r: a file of the tree, or a folder that holds nothing.
struct TreeRow {
  std::uint32_t index = 0;  // into the tree's files, or its folders
  bool folder = false;
};

class RowSources {
 public:
  // A run without -r: the table's path words, each into the root under the
  // name its full name ends in.
  RowSources(const FileTable& table, std::string working_directory);
  // A run with -r: the rows of the tree, and per folder of the tree the
  // folder of the packing rule's tree it is (a folder without a name of its
  // own is the one that holds it).
  RowSources(const SourceTree& tree, std::vector<TreeRow> rows,
             std::vector<std::uint32_t> packed_folders);

  bool recursive() const { return tree_ != nullptr; }

  // The rows that are pieces of a file cut for --split, in row order.
  void set_pieces(std::vector<RowPiece> pieces) { pieces_ = std::move(pieces); }
  // The piece a row is; nullptr for a whole file.
  const RowPiece* piece(std::size_t row) const;

  // The source as the console names it.
  std::string source_path(std::size_t row) const;
  // Where the row goes on the disk.
  DiskPlace disk_place(std::size_t row) const;
  // A row that is an empty folder.
  bool is_folder(std::size_t row) const;
  // The row as the copy log names it: its path on the disk, folders
  // separated by '/', a folder's ending in '/'.
  static std::string log_name(const DiskPath& path);

  // For a folder of a disk path: its line in its parent's description list
  // ("" for none) and its source as the console names it.
  std::string_view folder_line(const DiskFolder& folder) const;
  std::string folder_source_path(const DiskFolder& folder) const;
  // The packing rule's folder of a folder of a disk path.
  std::uint32_t packed_folder(const DiskFolder& folder) const;
  // The folders of the tree with a name of their own, parents first, as paths on the disk; none
  // in a run without -r.
  std::vector<DiskPath> named_folders() const;

 private:
  // The folders from the root down to `folder`, those without a name left out.
  void add_folders(std::uint32_t folder, std::vector<DiskFolder>& folders) const;

  const FileTable* table_ = nullptr;
  std::string working_directory_;
  const SourceTree* tree_ = nullptr;
  std::vector<TreeRow> rows_;
  std::vector<std::uint32_t> packed_folders_;
  std::vector<RowPiece> pieces_;
};

}  // namespace velm
