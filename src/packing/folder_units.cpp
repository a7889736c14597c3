#include "packing/folder_units.h"

#include <algorithm>

#include "packing/folder_selection.h"

namespace velm {

namespace {

constexpr std::int64_t capped(std::int64_t count) { return std::min(count, endless_units); }

// The units a folder's list may grow by for the unit's lines, each written with CR LF.
std::int64_t own_list_units(const UnitSums& sums, std::uint64_t unit) {
  return sums.lines > 0 ? units_of(capped(sums.line_bytes + sums.lines), unit) : 0;
}

}  // namespace

std::int64_t made_line_bytes(const FolderTree& tree, std::span<const FolderRoom> disk,
                             std::uint32_t folder) {
  std::int64_t bytes = 0;
  for (; folder != root_folder && !disk[folder].exists; folder = tree.folders[folder].parent) {
    if (tree.folders[folder].has_description) {
      bytes = capped(bytes + capped(tree.folders[folder].line_length));
    }
  }
  return bytes;
}

std::optional<std::int64_t> unit_need(const FolderTree& tree, std::span<const FolderRoom> disk,
                                      const Room& room, std::uint32_t folder,
                                      const UnitSums& sums) {
  const std::int64_t per_cluster = disk[root_folder].entries_per_cluster;
  const std::optional<std::int64_t> folders =
      path_clusters(tree, disk, per_cluster, folder, sums.entries, sums.lines > 0);
  if (!folders) {
    return std::nullopt;
  }
  const std::int64_t lines = capped(capped(room.description_bytes) +
                                    made_line_bytes(tree, disk, folder) + capped(sums.line_bytes));
  return capped(sums.units) + units_of(lines, room.unit) + capped(*folders) +
         own_list_units(sums, room.unit);
}

std::vector<FolderRoom> roomy_blank_disk(std::size_t folders) {
  return blank_disk(folders, costs::most_folder_entries, FolderRoom{}.entries_per_cluster);
}

std::int64_t unit_key(const FolderTree& tree, std::span<const FolderRoom> roomy, std::uint64_t unit,
                      std::int64_t per_cluster, std::uint32_t folder, const UnitSums& sums) {
  const bool listed = sums.lines > 0;
  const TreeFolder& own = tree.folders[folder];
  const std::int64_t line = own.has_description ? capped(own.line_length) : 0;
  // On a disk with room in its root both terms are known: what making the folder adds, its
  // line's list among it.
  const std::int64_t made =
      path_clusters(tree, roomy, per_cluster, folder, sums.entries, listed).value_or(0) -
      path_clusters(tree, roomy, per_cluster, own.parent, own.name_entries, own.has_description)
          .value_or(0);
  const std::int64_t units = capped(sums.units) + own_list_units(sums, unit) + made;
  const auto per = static_cast<std::int64_t>(unit);
  if (units > (endless_key - 2 * endless_units) / per) {
    return endless_key;
  }
  return units * per + capped(sums.line_bytes) + line;
}

std::optional<std::int64_t> row_need(const FileTable& table, const FolderTree& tree,
                                     std::span<const FolderRoom> disk, const Room& room,
                                     std::size_t row) {
  const std::optional<std::int64_t> folders = folder_clusters(table, tree, disk, row);
  if (!folders) {
    return std::nullopt;
  }
  const std::int64_t own = room.unit == small_unit ? table.sector_units[row] : table.kb_units[row];
  const std::int64_t lines = room.description_bytes + table.descriptions[row].description_length;
  return own + units_of(lines, room.unit) + *folders;
}

FolderUnits find_units(const FileTable& table, const FolderTree& tree, const BlankDisk& blank) {
  const std::size_t folders = tree.folders.size();
  // The rows each folder holds directly, in row order; an empty folder's row holds no file.
  std::vector<std::uint32_t> count(folders + 1, 0);
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (tree.row_name_entries[row] > 0 && table.is_waiting(row)) {
      ++count[tree.row_folder[row] + 1];
    }
  }
  std::vector<std::uint32_t> begin(folders + 1, 0);
  for (std::size_t f = 0; f < folders; ++f) {
    begin[f + 1] = begin[f] + count[f + 1];
  }
  std::vector<std::uint32_t> held(begin.back());
  std::vector<std::uint32_t> at(begin.begin(), begin.end() - 1);
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (tree.row_name_entries[row] > 0 && table.is_waiting(row)) {
      held[at[tree.row_folder[row]]++] = static_cast<std::uint32_t>(row);
    }
  }

  const std::vector<FolderRoom> disk =
      blank_disk(folders, blank.root_entries, blank.entries_per_cluster);
  const Room room{blank.unit, blank.clusters, 0};
  FolderUnits units;
  units.of_row.assign(table.rows(), 0);
  units.of_folder.assign(folders, 0);
  units.rows_begin.push_back(0);
  for (std::uint32_t f = 1; f < folders; ++f) {
    const std::span<const std::uint32_t> rows{held.data() + begin[f], held.data() + begin[f + 1]};
    if (rows.empty()) {
      continue;
    }
    const UnitSums sums =
        unit_sums(table, tree, rows, blank.unit, [](std::size_t) { return true; });
    const std::optional<std::int64_t> need = unit_need(tree, disk, room, f, sums);
    if (!need || *need > blank.clusters) {
      continue;
    }
    const auto unit = static_cast<std::uint32_t>(units.folder.size());
    units.folder.push_back(f);
    units.of_folder[f] = unit + 1;
    for (const std::uint32_t row : rows) {
      units.rows.push_back(row);
      units.of_row[row] = unit + 1;
    }
    units.rows_begin.push_back(static_cast<std::uint32_t>(units.rows.size()));
  }
  return units;
}

}  // namespace velm
