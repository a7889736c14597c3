#include "sources/sources.h"

#include <algorithm>
#include <cstdio>

#include "descriptions/piece_records.h"
#include "drives/disk_names.h"

namespace velm {

std::string piece_name(std::string_view name, std::uint32_t number, std::uint32_t digits) {
  char text[16];
  std::snprintf(text, sizeof text, ".%0*u", static_cast<int>(digits), number);
  return std::string(name) + text;
}

std::string Sources::source_path(std::size_t row) const {
  const TreeRow& at = rows[row];
  return at.folder ? tree.folder_source_path(at.index) : tree.file_source_path(at.index);
}

std::string Sources::shown_source(std::size_t row) const {
  std::string shown = source_path(row);
  if (piece(row) != nullptr) {
    const std::string_view name = disk_name(row);
    shown += name.substr(name.rfind('.'));
  }
  return shown;
}

const RowPiece* Sources::piece(std::size_t row) const {
  const auto found = std::lower_bound(
      pieces.begin(), pieces.end(), row,
      [](const RowPiece& piece, std::size_t wanted) { return piece.row < wanted; });
  return found != pieces.end() && found->row == row ? &*found : nullptr;
}

SourceFile Sources::source_file(std::size_t row, const std::string& path,
                                std::string_view record) const {
  SourceFile file{path, table.bytes[row], table.identities[row], table.modified[row]};
  file.readable = readable(row);
  if (const RowPiece* cut = piece(row)) {
    file.bytes = cut->file_bytes;
    file.offset = cut->offset;
    file.piece_bytes = cut->bytes;
    file.record = record;
  }
  return file;
}

std::string Sources::piece_record(std::size_t row) const {
  const RowPiece* cut = piece(row);
  if (cut == nullptr) {
    return {};
  }
  return piece_record_line({.piece = std::string(disk_name(row)),
                            .number = cut->number,
                            .offset = cut->offset,
                            .file_bytes = cut->file_bytes,
                            .file = std::string(tree.file_disk_name(rows[row].index))});
}

std::uint32_t Sources::disk_folder(std::size_t row) const {
  const TreeRow& at = rows[row];
  return packed_folders[at.folder ? at.index : tree.files[at.index].folder];
}

std::string_view Sources::disk_name(std::size_t row) const {
  const TreeRow& at = rows[row];
  if (at.folder) {
    return {};
  }
  if (const RowPiece* cut = piece(row)) {
    return std::string_view(piece_names).substr(cut->name.offset, cut->name.length);
  }
  return tree.file_disk_name(at.index);
}

Status Sources::named(std::size_t row) const {
  const auto found = std::lower_bound(unnamed.begin(), unnamed.end(), row,
                                      [](const std::pair<std::size_t, int>& entry,
                                         std::size_t wanted) { return entry.first < wanted; });
  return found != unnamed.end() && found->first == row ? Status(fail(found->second)) : Status();
}

std::string Sources::log_name(std::size_t row) const {
  std::string name;
  for (const std::uint32_t folder : chart_chain(chart, disk_folder(row))) {
    name += chart[folder].name;
    name += '/';
  }
  name += disk_name(row);
  return name;
}

std::string_view Sources::folder_line(std::uint32_t folder) const {
  return tree.description_text(tree.folders[walked_folders[folder]].description);
}

std::string Sources::folder_source_path(std::uint32_t folder) const {
  return tree.folder_source_path(walked_folders[folder]);
}

std::vector<TreeRow> rows_of(const SourceTree& tree) {
  std::vector<TreeRow> rows;
  rows.reserve(tree.files.size());
  for (std::uint32_t folder = 0; folder < tree.folders.size(); ++folder) {
    const WalkedFolder& walked = tree.folders[folder];
    if (walked.name.length != 0 && !walked.holds_anything && !walked.read_failed) {
      rows.push_back({.index = folder, .folder = true});
    }
    for (std::uint32_t file = walked.first_file; file < walked.first_file + walked.file_count;
         ++file) {
      rows.push_back({.index = file, .folder = false});
    }
  }
  return rows;
}

void lay_out(Sources& sources) {
  const SourceTree& tree = sources.tree;
  sources.packed_folders.assign(tree.folders.size(), root_folder);
  sources.chart.assign(1, ChartFolder{});
  sources.walked_folders.assign(1, disk_root);
  FolderTree& packing = sources.packing;
  packing = FolderTree{};
  for (std::uint32_t folder = 1; folder < tree.folders.size(); ++folder) {
    const WalkedFolder& walked = tree.folders[folder];
    const std::uint32_t parent = sources.packed_folders[walked.parent];
    if (walked.name.length == 0) {
      sources.packed_folders[folder] = parent;  // its contents go into its parent's place
      continue;
    }
    const std::string_view name = tree.name_text(walked.name);
    sources.packed_folders[folder] = static_cast<std::uint32_t>(packing.folders.size());
    // Its line's length as the disk fill counts it when it puts the line (its length plus one).
    packing.folders.push_back(
        {.parent = parent,
         .name_entries = disk_entries_for_name(name),
         .has_description = walked.description.length != 0,
         .line_length = walked.description.length != 0
                            ? static_cast<std::int64_t>(walked.description.length) + 1
                            : 0});
    sources.chart.push_back(
        ChartFolder{.parent = parent, .name = std::string(name), .modified = walked.modified});
    sources.walked_folders.push_back(folder);
  }
  if (!sources.recursive) {
    return;
  }
  packing.row_folder.reserve(sources.rows.size());
  packing.row_name_entries.reserve(sources.rows.size());
  for (std::size_t row = 0; row < sources.rows.size(); ++row) {
    packing.row_folder.push_back(sources.disk_folder(row));
    // A piece brings the list of pieces beside it too.
    packing.row_name_entries.push_back(
        sources.rows[row].folder
            ? 0
            : disk_entries_for_name(sources.disk_name(row)) +
                  (sources.piece(row) != nullptr ? disk_entries_for_name(piece_list_name) : 0));
  }
}

}  // namespace velm
