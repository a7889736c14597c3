#include "support/simulated_disk.h"

#include <algorithm>
#include <utility>

namespace velm {

SimulatedDisk::SimulatedDisk(const FolderTree& tree, std::int64_t entries_per_cluster)
    : tree_(tree), per_cluster_(entries_per_cluster) {
  folders_.resize(tree.folders.size());
}

void SimulatedDisk::blank(std::int64_t clusters, std::int64_t root_entries) {
  // Resets just the folders listed in on_disk_ instead of the whole tree, which is why load and
  // copy must list there each folder they bring into existence.
  for (const std::uint32_t f : on_disk_) {
    folders_[f] = {};
  }
  on_disk_.clear();
  folders_[root_folder] = {.exists = true, .free_at_end = root_entries, .fixed_size = true};
  free_clusters_ = clusters;
  description_bytes_ = 0;
}

void SimulatedDisk::load(std::vector<SimulatedFolder> folders, std::int64_t free_clusters,
                         std::int64_t description_bytes) {
  folders_ = std::move(folders);
  folders_.resize(tree_.folders.size());
  folders_[root_folder].exists = true;
  on_disk_.clear();
  // After a load the order is by index; folders made later follow in the order of making.
  for (std::size_t f = 1; f < folders_.size(); ++f) {
    if (folders_[f].exists) {
      on_disk_.push_back(static_cast<std::uint32_t>(f));
    }
  }
  free_clusters_ = free_clusters;
  description_bytes_ = description_bytes;
}

FolderRoom SimulatedDisk::room(std::size_t folder) const {
  const SimulatedFolder& f = folders_[folder];
  return {.exists = f.exists,
          .has_list = f.has_list,
          .longest_free_run = std::max(f.inner_run, f.free_at_end),
          .free_at_end = f.free_at_end,
          .entries_per_cluster = per_cluster_,
          .fixed_size = f.fixed_size};
}

std::vector<FolderRoom> SimulatedDisk::rooms() const {
  std::vector<FolderRoom> all(folders_.size());
  for (std::size_t f = 0; f < all.size(); ++f) {
    all[f] = room(f);
  }
  return all;
}

// Clusters the folder grows by.
std::int64_t SimulatedDisk::take(std::uint32_t folder, std::int64_t entries) {
  SimulatedFolder& f = folders_[folder];
  if (entries == 0) {
    return 0;
  }
  // A run inside is used only if it holds all the entries; they are never split between it and the
  // end.
  if (f.inner_run >= entries) {
    f.inner_run -= entries;
    return 0;
  }
  // A fixed-size folder cannot grow, so a shortfall leaves it with 0 free entries and costs no
  // cluster.
  if (f.free_at_end >= entries || f.fixed_size) {
    f.free_at_end = std::max<std::int64_t>(0, f.free_at_end - entries);
    return 0;
  }
  // Rounded up to whole clusters: 5 entries with 2 free and 16 per cluster give (3 + 15) / 16 = 1
  // cluster, and 2 + 16 - 5 = 13 entries stay free.
  const std::int64_t grown = (entries - f.free_at_end + per_cluster_ - 1) / per_cluster_;
  f.free_at_end += grown * per_cluster_ - entries;
  return grown;
}

const std::vector<std::uint32_t>& SimulatedDisk::copy(const FileTable& table, std::size_t row,
                                                      std::int64_t units) {
  changed_.clear();
  path_.clear();
  std::uint32_t folder = tree_.row_folder[row];
  for (; folder != root_folder && !folders_[folder].exists; folder = tree_.folders[folder].parent) {
    path_.push_back(folder);
  }
  std::int64_t clusters = units;
  // Made from the top down, each in the folder above it.
  for (std::uint32_t parent = folder; !path_.empty(); path_.pop_back()) {
    const std::uint32_t made = path_.back();
    const TreeFolder& t = tree_.folders[made];
    SimulatedFolder& above = folders_[parent];
    const bool line = t.has_description;
    std::int64_t entries = t.name_entries;
    if (line) {
      description_bytes_ += t.line_length;
      entries += above.has_list ? 0 : 1;
      above.has_list = true;
      clusters += line_clusters(t, per_cluster_);
    }
    clusters += take(parent, entries);
    changed_.push_back(parent);
    const std::int64_t first = (dot_entries + per_cluster_ - 1) / per_cluster_;
    folders_[made] = {.exists = true, .free_at_end = first * per_cluster_ - dot_entries};
    clusters += first;
    on_disk_.push_back(made);
    parent = made;
  }
  folder = tree_.row_folder[row];
  std::int64_t entries = tree_.row_name_entries[row];
  const std::int64_t line = table.descriptions[row].description_length;
  if (entries > 0 && line > 0) {
    description_bytes_ += line;
    entries += folders_[folder].has_list ? 0 : 1;
    folders_[folder].has_list = true;
  }
  clusters += take(folder, entries);
  changed_.push_back(folder);
  free_clusters_ -= clusters;
  std::sort(changed_.begin(), changed_.end());
  changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
  return changed_;
}

}  // namespace velm
