/*
 * Adapts the table and the tree to two shared routines: path_clusters prices a row's folders, and
 * select_next_file_with takes that price as a callback per row.
 */
#include "packing/folder_selection.h"

namespace velm {

std::optional<std::int64_t> folder_clusters(const FileTable& table, const FolderTree& tree,
                                            std::span<const FolderRoom> disk, std::size_t row) {
  // Folders made anew have no room of their own to ask, so the root's figure stands in for them.
  const std::int64_t per_cluster = disk[root_folder].entries_per_cluster;
  // Both are needed: a row with 0 name entries is an empty folder and adds no list entry here.
  const bool listed =
      tree.row_name_entries[row] > 0 && table.descriptions[row].description_length > 0;
  return path_clusters(tree, disk, per_cluster, tree.row_folder[row], tree.row_name_entries[row],
                       listed);
}

std::optional<std::size_t> select_next_file_in_tree(const FileTable& table, const FolderTree& tree,
                                                    std::span<const FolderRoom> disk,
                                                    const Room& room,
                                                    const std::vector<bool>& passed_over) {
  return select_next_file_with(table, room, passed_over, [&](std::size_t row) {
    return folder_clusters(table, tree, disk, row);
  });
}

}  // namespace velm
