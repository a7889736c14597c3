// Test, fuzz and benchmark helper: a directory-entry model of the folders
// of a FAT disk, which copies the picked rows and reports the folders'
// rooms as the disk loop tells them to the folder picker.
//
// A folder has a free run inside (left by entries deleted before) and the
// free entries at the end of its last cluster; entries go into the first
// of them that holds them, else at the end, which grows by whole clusters
// (the root never grows). Free clusters count the files' units, the
// folders' clusters and the lists a folder made with its line brings
// (line_clusters); list lines' bytes are counted apart, as the rule charges
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"

namespace velm {

struct SimulatedFolder {
  bool exists = false;
  bool has_list = false;
  std::int64_t inner_run = 0;  // free entries in a run before the end
  std::int64_t free_at_end = 0;
  bool fixed_size = false;
};

class SimulatedDisk {
 public:
  // A folder's own description line, where the tree gives it one, goes
  // into its parent's list when it is made, its line_clusters with it.
  SimulatedDisk(const FolderTree& tree, std::int64_t entries_per_cluster);

  // A blank disk: only the root, `root_entries` free.
  void blank(std::int64_t clusters, std::int64_t root_entries);
  // A disk that holds `folders` already (the root's exists is ignored; a
  // folder exists only where its parent does).
  void load(std::vector<SimulatedFolder> folders, std::int64_t free_clusters,
            std::int64_t description_bytes);

  FolderRoom room(std::size_t folder) const;
  std::vector<FolderRoom> rooms() const;
  std::int64_t free_clusters() const { return free_clusters_; }
  std::int64_t description_bytes() const { return description_bytes_; }
  // The folders beside the root that the disk holds, in the order made.
  const std::vector<std::uint32_t>& on_disk() const { return on_disk_; }

  // Copies a row of `units` own units: the folders its path lacks are made,
  // its entries taken. Returns the folders whose room changed.
  const std::vector<std::uint32_t>& copy(const FileTable& table, std::size_t row,
                                         std::int64_t units);

 private:
  std::int64_t take(std::uint32_t folder, std::int64_t entries);

  const FolderTree& tree_;
  std::int64_t per_cluster_;
  std::vector<SimulatedFolder> folders_;
  std::vector<std::uint32_t> on_disk_;
  std::vector<std::uint32_t> changed_;
  std::vector<std::uint32_t> path_;
  std::int64_t free_clusters_ = 0;
  std::int64_t description_bytes_ = 0;
};

}  // namespace velm
