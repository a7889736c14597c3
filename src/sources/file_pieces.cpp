#include "sources/file_pieces.h"

#include <algorithm>
#include <unordered_map>

#include "descriptions/list_line.h"
#include "descriptions/piece_records.h"
#include "drives/disk_names.h"
#include "drives/floppy_formats.h"
#include "packing/folder_tree.h"
#include "sources/analysis.h"

namespace velm {

namespace {

constexpr std::uint32_t digits = 3;
constexpr std::size_t most_pieces = 999;
constexpr std::uint64_t line_end_bytes = 2;  // CR LF

// What the folders of a row's path cost on a blank disk, made anew: each
// takes its '.', '..' and what the next part of the path brings into it, and
// its line a list in its parent.
std::int64_t folders_on_blank(const FolderTree& tree, std::uint32_t folder,
                              std::uint32_t own_entries, bool own_line,
                              std::int64_t entries_per_cluster) {
  std::int64_t cost = 0;
  std::int64_t entries = own_entries;
  bool line = own_line;
  for (std::uint32_t at = folder; at != root_folder; at = tree.folders[at].parent) {
    const TreeFolder& made = tree.folders[at];
    cost += making_clusters(made, entries, line, entries_per_cluster);
    entries = made.name_entries;
    line = made.has_description;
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
  // A piece brings its name and the list of pieces beside it into its folder.
  const std::uint32_t record_entries = disk_entries_for_name(piece_list_name);
  const auto folders_cost = [&](std::size_t row, std::string_view name, bool line) {
    return sources.recursive
               ? folders_on_blank(sources.packing, sources.disk_folder(row),
                                  disk_entries_for_name(name) + record_entries, line, per_cluster)
               : 0;
  };
  // The bytes of a piece's record in the list of pieces, its line end too, with its offset as
  // long as it can be: a file of its own beside the piece, as the rule counts it.
  const auto record_bytes = [&](std::string_view piece, std::uint32_t number, std::string_view file,
                                std::uint64_t file_bytes) {
    return piece_record_line({.piece = std::string(piece),
                              .number = number,
                              .offset = file_bytes,
                              .file_bytes = file_bytes,
                              .file = std::string(file)})
               .size() +
           line_end_bytes;
  };

  // The rows a blank disk cannot take whole.
  const auto too_large = [&](std::size_t row) {
    if (!table.is_waiting(row) || sources.is_folder(row)) {
      return false;
    }
    const std::string_view entry = table.descriptions[row].description;
    const std::int64_t list_units = units_of(entry.empty() ? 0 : entry.size() + 1);
    return units_of(table.bytes[row]) + list_units +
               folders_cost(row, sources.disk_name(row), !entry.empty()) >
           clusters;
  };
  // The names of the set, by their keys on FAT, in the folders of the chart where a file is cut:
  // one pass over the rows.
  using NameSet = std::unordered_map<std::string, std::string>;  // key -> source path
  std::unordered_map<std::uint32_t, NameSet> names;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (too_large(row)) {
      names.emplace(sources.disk_folder(row), NameSet());
    }
  }
  if (names.empty()) {
    return sources;
  }
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (!table.is_waiting(row) || sources.is_folder(row)) {
      continue;
    }
    if (const auto set = names.find(sources.disk_folder(row)); set != names.end()) {
      set->second.emplace(disk_name_key(sources.disk_name(row)), sources.source_path(row));
    }
  }
  for (std::uint32_t below = 1; below < sources.chart.size(); ++below) {
    if (const auto set = names.find(sources.chart[below].parent); set != names.end()) {
      set->second.emplace(disk_name_key(sources.chart[below].name),
                          sources.folder_source_path(below));
    }
  }

  // The rows and their pieces, in row order.
  std::vector<std::vector<Piece>> cut_rows(table.rows());
  std::vector<SourceWarning> warnings;
  bool any = false;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (!table.is_waiting(row) || sources.is_folder(row)) {
      continue;
    }
    if (!too_large(row)) {
      continue;
    }
    const std::string_view name = sources.disk_name(row);
    const std::string_view entry = table.descriptions[row].description;
    std::vector<Piece> made;
    std::uint64_t offset = 0;
    bool cannot = false;
    while (offset < table.bytes[row] && made.size() <= most_pieces) {
      const auto number = static_cast<std::uint32_t>(made.size() + 1);
      Piece piece{
          .offset = offset, .bytes = 0, .entry = {}, .name = piece_name(name, number, digits)};
      if (made.empty() && !entry.empty()) {
        piece.entry = entry_renamed(entry, name, piece.name);
      }
      const std::int64_t room = clusters -
                                units_of(piece.entry.empty() ? 0 : piece.entry.size() + 1) -
                                units_of(record_bytes(piece.name, number, name, table.bytes[row])) -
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
      continue;  // no piece of it fits a blank disk: it stays whole
    }
    // NAME.001 to NAME.999: what `cat NAME.0*` joins, and what DOS tells apart.
    if (made.size() > most_pieces) {
      warnings.push_back({SourceWarningKind::too_many_pieces, sources.source_path(row), 0, {}, {}});
      continue;
    }
    // A piece's name that another name of the set has in the folder would meet it there.
    const NameSet& taken = names.at(sources.disk_folder(row));
    const auto met = std::find_if(made.begin(), made.end(), [&](const Piece& piece) {
      return taken.count(disk_name_key(piece.name)) != 0;
    });
    if (met != made.end()) {
      warnings.push_back({SourceWarningKind::piece_name_taken,
                          sources.source_path(row),
                          0,
                          taken.at(disk_name_key(met->name)),
                          {}});
      continue;
    }
    cut_rows[row] = std::move(made);
    any = true;
  }
  sources.warnings.insert(sources.warnings.end(), warnings.begin(), warnings.end());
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
      // The rule counts each piece's record as a file of its own beside it.
      const std::uint64_t record = record_bytes(piece.name, static_cast<std::uint32_t>(part + 1),
                                                sources.disk_name(row), table.bytes[row]);
      cut.table.sector_units[at] += static_cast<std::int64_t>(round_up(record, small_unit));
      cut.table.kb_units[at] += static_cast<std::int64_t>(round_up(record, large_unit));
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
  cut.source_directories = std::move(sources.source_directories);
  cut.lists_read = std::move(sources.lists_read);
  cut.unused_words = sources.unused_words;
  cut.read_failed = sources.read_failed;
  cut.same_paths = sources.same_paths;
  lay_out(cut);
  return cut;
}

}  // namespace velm
