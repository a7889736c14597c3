// Which free clusters a change takes: the one rule by which the volume in
// memory (FatTable over an image's bytes) and the counted volume of a plan
// (CountedClusters over runs) allocate, so that both give every chain the
// same clusters. Pure: each table says only where its next free cluster is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "fat/fat12.h"

namespace velm::fat {

// mtools refuses a disk ("Cluster # at N too big") where an entry from 3 to
// the cluster count, exclusive, holds the number of the last cluster; so
// only the entries it does not check lead there (0: a directory entry).
constexpr bool may_lead_to_last(std::uint32_t from, std::uint32_t clusters) {
  constexpr std::uint32_t first_checked = 3;
  return from < first_checked || from >= clusters;
}

// Where the next allocation starts looking once a chain ending at `last`
// has been taken: just past it, round to the first data cluster after the
// last one.
constexpr std::uint32_t hint_after(std::uint32_t last, std::uint32_t clusters) {
  return last + 1 == first_cluster + clusters ? first_cluster : last + 1;
}

// `count` free clusters into `found`, first fit from `hint` (where the last
// allocation ended), wrapping round once over the `clusters` data clusters,
// for a chain that the entry of `linked_from` will lead to (0: a directory
// entry); none shares its FAT bytes with a cluster marked in keep_apart
// (indexed by cluster; empty for none), none is one of `chosen` (free
// clusters already picked for the same change). The volume's last cluster
// is reached only from an entry mtools does not check (may_lead_to_last),
// so it may come first in the chain. `free` is the count of free
// clusters; `free_from(c)` gives the first free cluster from c on and the
// end of a run of free clusters it begins (at least the one), or the end of
// the data clusters, first_cluster + clusters, for both when there is none.
// False when there are not enough.
template <typename FreeFrom>
bool choose_free_clusters(std::uint32_t count, std::vector<std::uint32_t>& found,
                          std::uint32_t hint, std::uint32_t clusters, std::uint32_t free,
                          const FreeFrom& free_from, const std::vector<bool>& keep_apart,
                          std::uint32_t linked_from, std::span<const std::uint32_t> chosen) {
  found.clear();
  if (std::uint64_t{count} + chosen.size() > free) {
    return false;
  }
  found.reserve(count);
  const std::uint32_t end = first_cluster + clusters;
  std::uint32_t c = hint;
  bool last_passed = false;  // free, but not reachable from the cluster before it
  // Every cluster from the hint on is looked at once, in turn, those in use too.
  for (std::uint32_t looked = 0; found.size() < count && looked < clusters;) {
    const auto [next, run_end] = free_from(c);
    if (next == end) {
      looked += end - c;
      c = first_cluster;
      continue;
    }
    looked += next - c;
    for (c = next; c < run_end && found.size() < count && looked < clusters; ++c, ++looked) {
      const std::uint32_t partner = c ^ 1;
      const bool apart = keep_apart.empty() || partner >= end || !keep_apart[partner];
      if (!apart || std::find(chosen.begin(), chosen.end(), c) != chosen.end()) {
        continue;
      }
      if (c + 1 < end || may_lead_to_last(found.empty() ? linked_from : found.back(), clusters)) {
        found.push_back(c);
      } else {
        last_passed = true;
      }
    }
    if (c == end) {
      c = first_cluster;
    }
  }
  // The last cluster may still begin the chain: its own entry, which leads
  // on, is one mtools does not check.
  if (last_passed && found.size() + 1 == count && may_lead_to_last(linked_from, clusters)) {
    found.insert(found.begin(), end - 1);
  }
  return found.size() == count;
}

// The clusters of a change that adds one entry to a directory: `growth` for
// the directory itself first, chained on after `last`, its last cluster
// (ignored without growth), which may not lead to the volume's last cluster;
// then `data` for what the entry leads to (a file's data, a new folder's
// clusters), whose chain may begin there. `table` finds free clusters as
// FatTable::find_free does. False, both empty, when there are not enough.
template <typename Table>
bool choose_entry_clusters(const Table& table, std::uint32_t data, std::uint32_t growth,
                           std::uint32_t last, std::vector<std::uint32_t>& data_found,
                           std::vector<std::uint32_t>& growth_found) {
  growth_found.clear();
  if ((growth > 0 && !table.find_free(growth, growth_found, {}, last)) ||
      !table.find_free(data, data_found, {}, 0, growth_found)) {
    data_found.clear();
    growth_found.clear();
    return false;
  }
  return true;
}

}  // namespace velm::fat
