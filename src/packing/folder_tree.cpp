#include "packing/folder_tree.h"

namespace velm {

bool is_valid_tree(const FolderTree& tree, std::size_t rows) {
  if (tree.folders.empty() || tree.row_folder.size() != rows ||
      tree.row_name_entries.size() != rows) {
    return false;
  }
  // Starts at 1 because the root's parent is ignored. A parent below its child means that each
  // step up lowers the index, so the climb in path_clusters ends at the root.
  for (std::size_t folder = 1; folder < tree.folders.size(); ++folder) {
    if (tree.folders[folder].parent >= folder) {
      return false;
    }
  }
  for (const std::uint32_t folder : tree.row_folder) {
    if (folder >= tree.folders.size()) {
      return false;
    }
  }
  return true;
}

std::vector<FolderRoom> blank_disk(std::size_t folders, std::int64_t root_entries,
                                   std::int64_t entries_per_cluster) {
  // Even for 0 folders there is one room, since the root's is written below.
  std::vector<FolderRoom> disk(folders == 0 ? 1 : folders);
  for (FolderRoom& room : disk) {
    room.entries_per_cluster = entries_per_cluster;
  }
  disk[root_folder] = {.exists = true,
                       .longest_free_run = root_entries,
                       .free_at_end = root_entries,
                       .entries_per_cluster = entries_per_cluster,
                       .fixed_size = true};
  return disk;
}

std::optional<std::int64_t> path_clusters(const FolderTree& tree, std::span<const FolderRoom> disk,
                                          std::int64_t per_cluster, std::uint32_t folder,
                                          std::int64_t entries, bool listed) {
  std::int64_t clusters = 0;
  while (folder != root_folder && !disk[folder].exists) {
    const TreeFolder& made = tree.folders[folder];
    clusters += making_clusters(made, entries, listed, per_cluster);
    entries = made.name_entries;
    listed = made.has_description;
    folder = made.parent;
  }
  const std::optional<std::int64_t> growth = holding_clusters(disk[folder], entries, listed);
  if (!growth) {
    return std::nullopt;
  }
  return clusters + *growth;
}

}  // namespace velm
