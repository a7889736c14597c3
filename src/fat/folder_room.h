// What adding directory entries costs on this volume: the entries a name
// takes, and the clusters by which a folder grows to take them, by the rules
// of costs/folder_costs.h. The writer places entries by these rules, so that
// what they say is what a write then allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "costs/folder_costs.h"

namespace velm::fat {

// The entries '.' and '..' that begin every folder but the root.
inline constexpr std::uint32_t dot_entries = static_cast<std::uint32_t>(costs::dot_entries);

// The directory entries a file or folder of this name takes (a name
// check_name accepts): 1 for a name that one short entry holds (8.3 without
// small letters, see short_form), else 1 and one long-name entry per 13
// UTF-16 units.
std::uint32_t entries_for_name(std::string_view name);

// The clusters of a new folder that holds `entries` entries beside '.' and
// '..', as costs::new_folder_clusters counts them.
constexpr std::uint32_t new_folder_clusters(std::uint32_t entries, std::uint32_t per_cluster) {
  return static_cast<std::uint32_t>(costs::new_folder_clusters(entries, per_cluster));
}

// The room for new entries in a folder as it is. A new run of k entries
// goes into the first run of k free entries; without one, it begins the
// free entries that end the folder and goes on into new clusters.
struct FolderRoom {
  std::uint32_t longest_run = 0;  // consecutive free entries, in the clusters it has
  std::uint32_t tail = 0;         // the free entries that end it, which a growth continues
  std::uint32_t entries_per_cluster = 0;
  bool root = false;  // the root has a fixed number of entries and never grows

  bool operator==(const FolderRoom&) const = default;

  // The clusters the folder grows by to take a new run of k entries;
  // nothing when it is the root and has no such run, or when the folder may grow by no more
  // than `may_grow_by` entries.
  std::optional<std::uint32_t> growth(std::uint32_t entries,
                                      std::int64_t may_grow_by = costs::most_folder_entries) const {
    const std::optional<std::int64_t> clusters =
        costs::growth_clusters(longest_run, tail, entries_per_cluster, root, entries, may_grow_by);
    if (!clusters) {
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(*clusters);
  }
};

}  // namespace velm::fat
