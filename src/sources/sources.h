// What a run distributes, row by row, from the analysis to the disk: the
// file table the packing rule reads, the tree the files come from (a run
// without -r is a tree of only the root, one file per path word), the tree
// as the rule and the disks see it, and the pieces of --split. Every answer
// about a row (its source, its folder on the disk, its name there) comes
// from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive.h"
#include "os/platform.h"
#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "report/messages.h"
#include "result/result.h"
#include "sources/source_tree.h"

namespace velm {

// A row of the table: a file of the tree, or a folder that holds nothing.
struct TreeRow {
  std::uint32_t index = 0;  // into the tree's files, or its folders
  bool folder = false;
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
  TextSpan name;                 // in the pieces' names
};

// The name of a piece: "report.pdf.001".
std::string piece_name(std::string_view name, std::uint32_t number, std::uint32_t digits);

struct Sources {
  // Each row in the walk's order; the packing rule reads and marks it.
  FileTable table;
  SourceTree tree;
  std::vector<TreeRow> rows;  // per row of the table
  bool recursive = false;     // a run with -r: the rule counts folders
  // The tree as the packing rule sees it (for a run with -r), and per folder of the walk its
  // folder there: a folder without a name of its own is the folder that holds it.
  FolderTree packing;
  std::vector<std::uint32_t> packed_folders;
  // The folders of the packing tree as the disks make them, the root first; and the folder of
  // the walk each one is.
  FolderChart chart{ChartFolder{}};
  std::vector<std::uint32_t> walked_folders{disk_root};
  // The rows that are pieces of a file, in row order, and their names.
  std::vector<RowPiece> pieces;
  std::string piece_names;
  // The rows whose name on the disk cannot be formed (no full name of the path word), in row
  // order, with the errno of that.
  std::vector<std::pair<std::size_t, int>> unnamed;

  // What the analysis found beside the rows.
  std::vector<SourceWarning> warnings;
  std::vector<std::string> source_directories;  // where sources and their lists are read
  std::vector<FileStatus> lists_read;           // the description lists read
  std::size_t unused_words = 0;                 // path words that yield no file
  bool read_failed = false;                     // a directory of the tree could not be read
  std::size_t same_paths = 0;                   // pairs of sources FAT takes for one path

  // The source's path: the file a row copies (of a piece, the whole file it is cut from).
  std::string source_path(std::size_t row) const;
  // The row as the console names it: its source's path, a piece's with its number
  // ("src/BIG.BIN.001").
  std::string shown_source(std::size_t row) const;
  // A row that is an empty folder.
  bool is_folder(std::size_t row) const { return rows[row].folder; }
  // The row's file may be opened for reading, as its mode said when it was measured.
  bool readable(std::size_t row) const {
    return rows[row].folder || tree.files[rows[row].index].readable;
  }
  // The piece a row is; nullptr for a whole file.
  const RowPiece* piece(std::size_t row) const;
  // A piece's record in the list of pieces beside it (piece_records.h); "" for a whole file.
  std::string piece_record(std::size_t row) const;
  // The row's source as its copy reads it at `path` (source_path), with a piece's `record`
  // (piece_record): both must outlive it.
  SourceFile source_file(std::size_t row, const std::string& path, std::string_view record) const;
  // Where the row goes on the disk: the folder of the chart that holds it (an empty folder's
  // row: that folder), and its name there ("" for an empty folder).
  std::uint32_t disk_folder(std::size_t row) const;
  std::string_view disk_name(std::size_t row) const;
  // errno when the row's name on the disk cannot be formed.
  Status named(std::size_t row) const;
  // The row as the copy log names it: its path on the disk, folders separated by '/', an empty
  // folder's ending in '/'.
  std::string log_name(std::size_t row) const;
  // Of a folder of the chart: its line in its parent's description list ("" for none) and its
  // source as the console names it.
  std::string_view folder_line(std::uint32_t folder) const;
  std::string folder_source_path(std::uint32_t folder) const;
};

// The rows of the tree in the walk's order: in each folder, the folder
// itself when it holds nothing (an empty folder copied as such), then its
// files.
std::vector<TreeRow> rows_of(const SourceTree& tree);

// Lays the tree out for the packing rule and the disks: the chart, and for
// a run with -r the packing tree of the rows.
void lay_out(Sources& sources);

}  // namespace velm
