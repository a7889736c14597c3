#include "packing/folder_selection.h"

namespace velm {

std::optional<std::int64_t> folder_clusters(const FileTable& table, const FolderTree& tree,
                                            std::span<const FolderRoom> disk, std::size_t row) {
  const std::int64_t per_cluster = disk[root_folder].entries_per_cluster;
  std::int64_t entries = tree.row_name_entries[row];
  bool listed = entries > 0 && table.descriptions[row].description_length > 0;
  std::uint32_t folder = tree.row_folder[row];
  std::int64_t clusters = 0;
  while (folder != root_folder && !disk[folder].exists) {
    clusters += new_folder_clusters(entries + (listed ? 1 : 0), per_cluster);
    entries = tree.folders[folder].name_entries;
    listed = tree.folders[folder].has_description;
    folder = tree.folders[folder].parent;
  }
  const FolderRoom& holder = disk[folder];
  const std::optional<std::int64_t> growth =
      growth_clusters(holder, entries + (listed && !holder.has_list ? 1 : 0));
  if (!growth) {
    return std::nullopt;
  }
  return clusters + *growth;
}

std::optional<std::size_t> select_next_file_in_tree(const FileTable& table, const FolderTree& tree,
                                                    std::span<const FolderRoom> disk,
                                                    const Room& room,
                                                    const std::vector<bool>& passed_over) {
  const std::vector<std::int64_t>& size =
      room.unit == small_unit ? table.sector_units : table.kb_units;
  // As in select_next_file, best holds the pick's own units.
  std::int64_t best = -1;
  std::optional<std::size_t> pick;
  for (std::size_t row = 0; row < size.size(); ++row) {
    if (size[row] < 0 || (row < passed_over.size() && passed_over[row])) {
      continue;
    }
    const std::optional<std::int64_t> folders = folder_clusters(table, tree, disk, row);
    if (!folders) {
      continue;
    }
    const std::int64_t t = room.description_bytes + table.descriptions[row].description_length;
    const auto extra =
        static_cast<std::int64_t>(round_up(static_cast<std::uint64_t>(t), room.unit));
    const std::int64_t need = size[row] + extra + *folders;
    if (need > room.free_clusters || need <= best) {
      continue;
    }
    pick = row;
    best = size[row];
  }
  return pick;
}

}  // namespace velm
