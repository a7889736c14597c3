// What a FAT disk charges for directory entries and description lists: the
// one home of these rules, which the packing rule counts with, the FAT model
// allocates by, and the pieces of --split are sized by. Pure and constexpr.
#pragma once

#include <cstdint>
#include <optional>

namespace velm::costs {

inline constexpr std::int64_t directory_entry_bytes = 32;
// The entries '.' and '..' that begin every folder but the root.
inline constexpr std::int64_t dot_entries = 2;
// The entry a folder's description list takes in it.
inline constexpr std::int64_t list_entry = 1;
// The most entries a folder holds, '.' and '..' among them: FAT readers (and Linux's vfat)
// read no more.
inline constexpr std::int64_t most_folder_entries = 65536;

// The entries a name takes in a folder: its own, and the list's entry when the name's
// description line is the first of the folder's list.
constexpr std::int64_t entries_with_list(std::int64_t name_entries, bool brings_the_list) {
  return name_entries + (brings_the_list ? list_entry : 0);
}

// Clusters of `per_cluster` entries that a run of `entries` needs beyond the `tail` free
// entries it begins with.
constexpr std::int64_t clusters_beyond(std::int64_t entries, std::int64_t tail,
                                       std::int64_t per_cluster) {
  const std::int64_t per = per_cluster > 0 ? per_cluster : 1;
  return entries <= tail ? 0 : (entries - tail + per - 1) / per;
}

// The clusters of a new folder that holds `entries` entries beside '.' and '..'.
constexpr std::int64_t new_folder_clusters(std::int64_t entries, std::int64_t per_cluster) {
  return clusters_beyond(dot_entries + entries, 0, per_cluster);
}

// The clusters a list of its own takes for one description line of `length` as the rule
// counts it (the entry and a byte; the line is written with CR LF, a byte more), at
// `per_cluster` entries a cluster.
constexpr std::int64_t own_list_clusters(std::int64_t length, std::int64_t per_cluster) {
  constexpr std::int64_t longest = std::int64_t{1} << 40;  // far beyond any line
  const std::int64_t bytes = (per_cluster > 0 ? per_cluster : 1) * directory_entry_bytes;
  const std::int64_t written = (length < longest ? length : longest) + 1;
  return (written + bytes - 1) / bytes;
}

// The clusters a folder grows by to take a new run of `entries` entries: none when its longest
// run of free entries holds them; else the run begins the free entries that end the folder
// (`free_at_end`) and goes on into new clusters. Nothing when it must grow and cannot: the
// root has a fixed number of entries, and no folder grows past `may_grow_by` more entries.
constexpr std::optional<std::int64_t> growth_clusters(std::int64_t longest_free_run,
                                                      std::int64_t free_at_end,
                                                      std::int64_t per_cluster, bool fixed_size,
                                                      std::int64_t entries,
                                                      std::int64_t may_grow_by) {
  if (entries <= longest_free_run) {
    return 0;
  }
  if (fixed_size) {
    return std::nullopt;
  }
  const std::int64_t clusters = clusters_beyond(entries, free_at_end, per_cluster);
  if (clusters * (per_cluster > 0 ? per_cluster : 1) > may_grow_by) {
    return std::nullopt;
  }
  return clusters;
}

// The entries a folder of `entries_now` entries may still grow by.
constexpr std::int64_t growth_left(std::int64_t entries_now) {
  return entries_now < most_folder_entries ? most_folder_entries - entries_now : 0;
}

}  // namespace velm::costs
