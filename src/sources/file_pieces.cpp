#include "sources/file_pieces.h"

#include <algorithm>
#include <cstdio>

#include "descriptions/list_line.h"
#include "drives/disk_names.h"
#include "drives/floppy_formats.h"
#include "names/paths.h"
#include "packing/folder_tree.h"

namespace velm {

namespace {

constexpr std::uint32_t least_digits = 3;

// What the folders of a row's path cost on a blank disk, made anew: each
// takes its '.', '..' and what the next part of the path brings into it.
std::int64_t folders_on_blank(const FolderTree& tree, std::uint32_t folder,
                              std::uint32_t own_entries, bool own_line,
                              std::int64_t entries_per_cluster) {
  std::int64_t cost = 0;
  std::int64_t entries = own_entries + (own_line ? 1 : 0);
  for (std::uint32_t at = folder; at != root_folder; at = tree.folders[at].parent) {
    cost += new_folder_clusters(entries, entries_per_cluster);
    entries = tree.folders[at].name_entries + (tree.folders[at].has_description ? 1 : 0);
  }
  return cost;
}

// A waiting row that is a file, and what the rule counts of it.
struct Cut {
  std::string name;                    // on the disk
  std::uint32_t folder = root_folder;  // of the packing rule's tree
  std::string entry;                   // its description line, "" for none
};

}  // namespace

std::vector<RowPiece> cut_large_files(Analysis& analysis, unsigned format_kb) {
  std::vector<RowPiece> pieces;
  const BlankFloppy blank = blank_floppy(format_kb);
  if (!analysis.table || blank.clusters == 0) {
    return pieces;
  }
  FileTable& table = *analysis.table;
  TreeLayout* tree = analysis.tree ? &*analysis.tree : nullptr;
  const std::int64_t unit = static_cast<std::int64_t>(packing_unit(blank.cluster_bytes));
  const std::int64_t clusters = static_cast<std::int64_t>(blank.clusters);
  const std::int64_t per_cluster = static_cast<std::int64_t>(blank.cluster_bytes / 32);
  const auto units_of = [&](std::uint64_t bytes) {
    return static_cast<std::int64_t>(round_up(bytes, static_cast<std::uint64_t>(unit)));
  };
  const auto cut_of = [&](std::size_t row) {
    Cut cut;
    cut.entry = table.descriptions[row].description;
    if (tree == nullptr) {
      cut.name = std::string(file_name_of(table.paths[row]));
    } else {
      cut.name = std::string(tree->tree.file_disk_name(tree->rows[row].index));
      cut.folder = tree->packing.row_folder[row];
    }
    return cut;
  };
  const auto folders_cost = [&](const Cut& cut, std::string_view name, bool line) {
    return tree == nullptr ? 0
                           : folders_on_blank(tree->packing, cut.folder,
                                              disk_entries_for_name(name), line, per_cluster);
  };

  // The rows and their pieces, in row order.
  struct Piece {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::string entry;
    std::string name;
  };
  std::vector<std::vector<Piece>> cut_rows(table.rows());
  bool any = false;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (!table.is_waiting(row) || (tree != nullptr && tree->rows[row].folder)) {
      continue;
    }
    const Cut cut = cut_of(row);
    const std::int64_t list_units = units_of(cut.entry.empty() ? 0 : cut.entry.size() + 1);
    if (units_of(table.bytes[row]) + list_units + folders_cost(cut, cut.name, !cut.entry.empty()) <=
        clusters) {
      continue;
    }
    // The number's digits grow with the pieces: count them with the names they get.
    for (std::uint32_t digits = least_digits;; ++digits) {
      std::vector<Piece> made;
      std::uint64_t offset = 0;
      bool cannot = false;
      while (offset < table.bytes[row]) {
        RowPiece numbered{.number = static_cast<std::uint32_t>(made.size() + 1), .digits = digits};
        Piece piece{
            .offset = offset, .bytes = 0, .entry = {}, .name = piece_name(cut.name, numbered)};
        const bool first = made.empty();
        if (first && !cut.entry.empty()) {
          piece.entry = entry_renamed(cut.entry, cut.name, piece.name);
        }
        const std::int64_t room = clusters -
                                  units_of(piece.entry.empty() ? 0 : piece.entry.size() + 1) -
                                  folders_cost(cut, piece.name, !piece.entry.empty());
        if (room <= 0) {
          cannot = true;
          break;
        }
        piece.bytes = std::min<std::uint64_t>(static_cast<std::uint64_t>(room * unit),
                                              table.bytes[row] - offset);
        offset += piece.bytes;
        made.push_back(std::move(piece));
      }
      if (cannot) {
        break;  // no piece of it fits a blank disk: it stays whole
      }
      std::uint64_t most = 1;
      for (std::uint32_t i = 0; i < digits; ++i) {
        most *= 10;
      }
      if (made.size() < most) {
        cut_rows[row] = std::move(made);
        any = true;
        break;
      }
    }
  }
  if (!any) {
    return pieces;
  }

  // The table again, each cut row in its pieces.
  std::size_t rows = 0;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    rows += cut_rows[row].empty() ? 1 : cut_rows[row].size();
  }
  FileTable cut_table;
  if (create_file_table(cut_table, rows) != TableArray::none) {
    throw std::bad_alloc();
  }
  TreeLayout cut_layout;
  std::size_t at = 0;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const std::size_t count = cut_rows[row].empty() ? 1 : cut_rows[row].size();
    for (std::size_t part = 0; part < count; ++part, ++at) {
      if (tree == nullptr) {
        cut_table.paths.push_back(table.paths[row]);
      } else {
        cut_layout.rows.push_back(tree->rows[row]);
        cut_layout.packing.row_folder.push_back(tree->packing.row_folder[row]);
        cut_layout.packing.row_name_entries.push_back(
            cut_rows[row].empty() ? tree->packing.row_name_entries[row]
                                  : disk_entries_for_name(cut_rows[row][part].name));
      }
      if (!table.is_waiting(row)) {
        set_file_missing(cut_table, at);
        continue;
      }
      if (cut_rows[row].empty()) {
        set_file_size(cut_table, at, table.bytes[row], table.identities[row], table.modified[row]);
        if (table.descriptions[row].description_length != 0) {
          set_description(cut_table, at, table.descriptions[row].description);
        }
        continue;
      }
      const Piece& piece = cut_rows[row][part];
      set_file_size(cut_table, at, piece.bytes, table.identities[row], table.modified[row]);
      if (!piece.entry.empty()) {
        set_description(cut_table, at, piece.entry);
      }
      pieces.push_back(
          {.row = at,
           .number = static_cast<std::uint32_t>(part + 1),
           .digits = static_cast<std::uint32_t>(piece.name.size() - piece.name.rfind('.') - 1),
           .offset = piece.offset,
           .bytes = piece.bytes,
           .file_bytes = table.bytes[row]});
    }
  }
  table = std::move(cut_table);
  if (tree != nullptr) {
    tree->rows = std::move(cut_layout.rows);
    tree->packing.row_folder = std::move(cut_layout.packing.row_folder);
    tree->packing.row_name_entries = std::move(cut_layout.packing.row_name_entries);
  }
  return pieces;
}

}  // namespace velm
