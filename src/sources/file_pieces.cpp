#include "sources/file_pieces.h"

#include <algorithm>

#include "descriptions/list_line.h"
#include "drives/disk_names.h"
#include "drives/floppy_formats.h"
#include "packing/folder_tree.h"
#include "sources/analysis.h"

namespace velm {

namespace {

constexpr std::uint32_t least_digits = 3;

// What the folders of a row's path cost on a blank disk, made anew: each
// takes its '.', '..' and what the next part of the path brings into it.
std::int64_t folders_on_blank(const FolderTree& tree, std::uint32_t folder,
                              std::uint32_t own_entries, bool own_line,
                              std::int64_t entries_per_cluster) {
  std::int64_t cost = 0;
  std::int64_t entries = entries_with_list(own_entries, own_line);
  for (std::uint32_t at = folder; at != root_folder; at = tree.folders[at].parent) {
    cost += new_folder_clusters(entries, entries_per_cluster);
    entries = entries_with_list(tree.folders[at].name_entries, tree.folders[at].has_description);
  }
  return cost;
}

// A piece as it is cut, before the table is made again.
struct Piece {
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  std::string entry;
  std::string name;
};

}  // namespace

Sources cut_large_files(Sources sources, unsigned format_kb) {
  const BlankFloppy blank = blank_floppy(format_kb);
  if (blank.clusters == 0) {
    return sources;
  }
  const FileTable& table = sources.table;
  const std::int64_t unit = static_cast<std::int64_t>(packing_unit(blank.cluster_bytes));
  const std::int64_t clusters = static_cast<std::int64_t>(blank.clusters);
  const std::int64_t per_cluster =
      static_cast<std::int64_t>(blank.cluster_bytes) / costs::directory_entry_bytes;
  const auto units_of = [&](std::uint64_t bytes) {
    return static_cast<std::int64_t>(round_up(bytes, static_cast<std::uint64_t>(unit)));
  };
  const auto folders_cost = [&](std::size_t row, std::string_view name, bool line) {
    return sources.recursive ? folders_on_blank(sources.packing, sources.disk_folder(row),
                                                disk_entries_for_name(name), line, per_cluster)
                             : 0;
  };

  // The rows and their pieces, in row order.
  std::vector<std::vector<Piece>> cut_rows(table.rows());
  bool any = false;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (!table.is_waiting(row) || sources.is_folder(row)) {
      continue;
    }
    const std::string_view name = sources.disk_name(row);
    const std::string_view entry = table.descriptions[row].description;
    const std::int64_t list_units = units_of(entry.empty() ? 0 : entry.size() + 1);
    if (units_of(table.bytes[row]) + list_units + folders_cost(row, name, !entry.empty()) <=
        clusters) {
      continue;
    }
    // The number's digits grow with the pieces: count them with the names they get.
    for (std::uint32_t digits = least_digits;; ++digits) {
      std::vector<Piece> made;
      std::uint64_t offset = 0;
      bool cannot = false;
      while (offset < table.bytes[row]) {
        const auto number = static_cast<std::uint32_t>(made.size() + 1);
        Piece piece{
            .offset = offset, .bytes = 0, .entry = {}, .name = piece_name(name, number, digits)};
        if (made.empty() && !entry.empty()) {
          piece.entry = entry_renamed(entry, name, piece.name);
        }
        const std::int64_t room = clusters -
                                  units_of(piece.entry.empty() ? 0 : piece.entry.size() + 1) -
                                  folders_cost(row, piece.name, !piece.entry.empty());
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
    return sources;
  }

  // The rows again, each cut row in its pieces.
  std::size_t rows = 0;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    rows += cut_rows[row].empty() ? 1 : cut_rows[row].size();
  }
  Sources cut;
  make_file_table(cut.table, rows);
  cut.rows.reserve(rows);
  std::vector<std::pair<std::size_t, int>> unnamed;
  std::size_t at = 0;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const std::size_t count = cut_rows[row].empty() ? 1 : cut_rows[row].size();
    const Status named = sources.named(row);
    for (std::size_t part = 0; part < count; ++part, ++at) {
      cut.rows.push_back(sources.rows[row]);
      if (!named) {
        unnamed.emplace_back(at, named.error());
      }
      if (!table.is_waiting(row)) {
        set_file_missing(cut.table, at);
        continue;
      }
      if (cut_rows[row].empty()) {
        set_file_size(cut.table, at, table.bytes[row], table.identities[row], table.modified[row]);
        if (table.descriptions[row].description_length != 0) {
          set_description(cut.table, at, table.descriptions[row].description);
        }
        continue;
      }
      const Piece& piece = cut_rows[row][part];
      set_file_size(cut.table, at, piece.bytes, table.identities[row], table.modified[row]);
      if (!piece.entry.empty()) {
        set_description(cut.table, at, piece.entry);
      }
      cut.pieces.push_back(
          {.row = at,
           .number = static_cast<std::uint32_t>(part + 1),
           .digits = static_cast<std::uint32_t>(piece.name.size() - piece.name.rfind('.') - 1),
           .offset = piece.offset,
           .bytes = piece.bytes,
           .file_bytes = table.bytes[row],
           .name = keep_text(cut.piece_names, piece.name)});
    }
  }
  // What the analysis found stays as it was; the tree is laid out again for the new rows.
  cut.tree = std::move(sources.tree);
  cut.recursive = sources.recursive;
  cut.unnamed = std::move(unnamed);
  cut.warnings = std::move(sources.warnings);
  cut.advice = sources.advice;
  cut.source_directories = std::move(sources.source_directories);
  cut.lists_read = std::move(sources.lists_read);
  cut.listed_missing = sources.listed_missing;
  cut.read_failed = sources.read_failed;
  lay_out(cut);
  return cut;
}

}  // namespace velm
