// The source tree of a run with -r as the packing rule sees it, and what
// the disk in the drive holds of each of its folders.
//
// A row's folders term is the number of clusters by which the folders on
// its path would grow on this disk if it were copied now. It depends on the
// deepest folder X of the path that the disk holds: X takes the entries of
// the next component below it, and every folder below X is made anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "costs/folder_costs.h"

namespace velm {

inline constexpr std::uint32_t root_folder = 0;
using costs::directory_entry_bytes;
using costs::dot_entries;

struct TreeFolder {
  std::uint32_t parent = root_folder;  // the root's is ignored
  std::uint32_t name_entries = 1;      // its entries in its parent: 1 + long-name entries
  bool has_description = false;        // its line goes into its parent's list
  std::int64_t line_length = 0;        // that line's length as the rule counts it (entry + 1)
};

// The clusters a folder made anew on a disk brings beside its own: its line in its parent's
// list, counted as a list of its own. That is exact where the list is new there (the parent
// made anew too, or without a list, as on every blank disk); where the parent's list grows
// instead it is at most a cluster more than the list takes.
constexpr std::int64_t line_clusters(const TreeFolder& folder, std::int64_t per_cluster) {
  return folder.has_description ? costs::own_list_clusters(folder.line_length, per_cluster) : 0;
}

// Built once by the analysis. folders[0] is the disk's root; every other
// folder comes after its parent. Per table row: the folder that holds it,
// and its own name's entries; 0 entries mark a row that is an empty folder
// of the source tree, row_folder being that folder.
struct FolderTree {
  std::vector<TreeFolder> folders{TreeFolder{}};
  std::vector<std::uint32_t> row_folder;
  std::vector<std::uint32_t> row_name_entries;
};

// Whether every folder comes after its parent and every row names a
// folder, for a table of `rows` rows.
bool is_valid_tree(const FolderTree& tree, std::size_t rows);

// What the disk in the drive holds of one folder. A folder exists on a
// disk only where its parent does; the root always exists.
struct FolderRoom {
  bool exists = false;
  bool has_list = false;                  // a DESCRIPT.ION of its own on this disk
  std::int64_t longest_free_run = 0;      // free consecutive entries in its clusters
  std::int64_t free_at_end = 0;           // free entries at the end of its last cluster
  std::int64_t entries_per_cluster = 16;  // the root's is used for folders made anew
  bool fixed_size = false;                // never grows (the disk's root directory)
  // The entries it may still grow by (a folder holds at most costs::most_folder_entries).
  std::int64_t may_grow_by = costs::most_folder_entries;

  friend bool operator==(const FolderRoom&, const FolderRoom&) = default;
};

// What a blank disk holds: only its root, with `root_entries` free.
std::vector<FolderRoom> blank_disk(std::size_t folders, std::int64_t root_entries,
                                   std::int64_t entries_per_cluster);

// Clusters a folder grows by to take `entries` (>= 0) new consecutive
// entries; nullopt when it must grow and cannot. Every count of what a
// folder on the disk can take goes through here.
constexpr std::optional<std::int64_t> growth_clusters(const FolderRoom& room,
                                                      std::int64_t entries) {
  return costs::growth_clusters(room.longest_free_run, room.free_at_end, room.entries_per_cluster,
                                room.fixed_size, entries, room.may_grow_by);
}

using costs::entries_with_list;
using costs::new_folder_clusters;

// Clusters by which a folder the disk holds, whose room is `room`, grows to
// take a file or folder of `entries` name entries; `listed`: with a line of
// its own in the folder's list, whose DESCRIPT.ION entry comes too while the
// folder has no list. nullopt when it cannot take it.
constexpr std::optional<std::int64_t> holding_clusters(const FolderRoom& room, std::int64_t entries,
                                                       bool listed) {
  return growth_clusters(room, entries_with_list(entries, listed && !room.has_list));
}

// Clusters of `folder` made anew to take a file or folder of `entries` name
// entries (`listed`: and its list's entry), and its own line in its
// parent's list (line_clusters), folders made anew taking `per_cluster`
// entries a cluster: what making a folder costs, counted nowhere else.
constexpr std::int64_t making_clusters(const TreeFolder& folder, std::int64_t entries, bool listed,
                                       std::int64_t per_cluster) {
  return new_folder_clusters(entries_with_list(entries, listed), per_cluster) +
         line_clusters(folder, per_cluster);
}

// The folders term of a row of `entries` name entries (`listed`: and a
// line of its own in its folder's list) in `folder` on a disk whose folders
// are `disk`, folders made anew taking `per_cluster` entries a cluster, each
// with its line_clusters;
// nullopt when the first folder up the path that the disk holds cannot take
// what it must (folder_clusters says what is counted).
std::optional<std::int64_t> path_clusters(const FolderTree& tree, std::span<const FolderRoom> disk,
                                          std::int64_t per_cluster, std::uint32_t folder,
                                          std::int64_t entries, bool listed);

}  // namespace velm
