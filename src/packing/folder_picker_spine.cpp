// The folder picker's spines: a top folder with many rows below it keeps them
// in segments of their own while the disk holds no more of their paths
// than the folders from the top folder down to the lowest folder above all
// of them (the spine).
//
// Below the spine's lowest folder m, a row's path goes through one
// component c (a folder, or the row itself when m holds it). While the disk
// holds no folder below m, the deepest folder of the path on the disk is a
// spine folder, or the root: the row's term is what that folder grows by
// for the next spine folder, the spine's missing folders made anew (the
// last holding c), and the chain below c, which does not depend on the
// disk. Or, once m is on the disk, what m grows by for c, plus the same
// chain. Both depend on the row only through c's class and that chain: the
// chain goes into the key, one segment per class of c.
#include <algorithm>

#include "packing/folder_picker.h"

namespace velm {

namespace {

// A top folder gets a spine when it holds at least one row in this many
// of the run: a top folder below that moves its rows one by one when it
// comes onto a disk, as any folder does, and costs no query per pick.
constexpr std::size_t spine_share = 64;
// Every pick asks each segment of the spines: the spines' segments in all.
constexpr std::size_t max_spine_segments = 16;

}  // namespace

void FolderPicker::find_spines() {
  const std::size_t folders = tree_.folders.size();
  // Per folder: the waiting rows in it and below it, how many of its folders
  // have waiting rows below them, and the last of those.
  std::vector<std::uint32_t> in(folders, 0);
  std::size_t rows = 0;
  for (std::size_t row = 0; row < tree_.row_folder.size(); ++row) {
    if (state_[row] != RowState::gone) {
      ++in[tree_.row_folder[row]];
      ++rows;
    }
  }
  std::vector<std::uint32_t> below(in);
  std::vector<std::uint32_t> children(folders, 0);
  std::vector<std::uint32_t> child(folders, 0);
  for (std::size_t f = folders; f-- > 1;) {
    const std::uint32_t parent = tree_.folders[f].parent;
    below[parent] += below[f];
    if (below[f] > 0) {
      ++children[parent];
      child[parent] = static_cast<std::uint32_t>(f);
    }
  }
  struct Candidate {
    std::uint32_t top;
    std::uint32_t lowest;
    std::size_t classes;
  };
  std::vector<Candidate> candidates;
  for (std::size_t f = 1; f < folders; ++f) {
    if (tree_.folders[f].parent != root_folder || below[f] == 0 || below[f] * spine_share < rows) {
      continue;
    }
    auto lowest = static_cast<std::uint32_t>(f);
    while (in[lowest] == 0 && children[lowest] == 1) {
      lowest = child[lowest];
    }
    candidates.push_back(
        {static_cast<std::uint32_t>(f), lowest, class_begin_[lowest + 1] - class_begin_[lowest]});
  }
  // The most rows per segment first.
  std::stable_sort(
      candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        return std::uint64_t{below[a.top]} * b.classes > std::uint64_t{below[b.top]} * a.classes;
      });
  spine_of_.assign(folders, 0);
  spines_.clear();
  spine_folders_.clear();
  std::size_t segments = 0;
  for (const Candidate& c : candidates) {
    if (segments + c.classes > max_spine_segments) {
      continue;
    }
    segments += c.classes;
    Spine spine;
    spine.first = static_cast<std::uint32_t>(spine_folders_.size());
    for (std::uint32_t f = c.lowest;; f = tree_.folders[f].parent) {
      spine_folders_.push_back(f);
      if (f == c.top) {
        break;
      }
    }
    std::reverse(spine_folders_.begin() + spine.first, spine_folders_.end());
    spine.length = static_cast<std::uint32_t>(spine_folders_.size()) - spine.first;
    spines_.push_back(spine);
    for (std::size_t i = spine.first; i < spine_folders_.size(); ++i) {
      spine_of_[spine_folders_[i]] = static_cast<std::uint32_t>(spines_.size());
    }
  }
  spine_making_.assign(spine_folders_.size(), 0);

  anchor_.assign(folders, root_folder);
  for (std::size_t f = 1; f < folders; ++f) {
    const std::uint32_t top = top_[f];
    if (spine_of_[top] == 0) {
      anchor_[f] = top;
    } else if (spine_of_[f] == 0) {
      const Spine& spine = spines_[spine_of_[top] - 1];
      const std::uint32_t parent = tree_.folders[f].parent;
      anchor_[f] = parent == spine_folders_[spine.first + spine.length - 1]
                       ? static_cast<std::uint32_t>(f)
                       : anchor_[parent];
    }
  }
}

// Per spine: its making costs at the root's entries per cluster, its folders
// on the disk, and its segments after the shared ones, one per class held
// by its lowest folder.
void FolderPicker::build_spines() {
  for (Spine& spine : spines_) {
    std::int64_t making = 0;
    spine_making_[spine.first + spine.length - 1] = 0;
    for (std::uint32_t i = spine.length - 1; i-- > 0;) {
      const TreeFolder& next = tree_.folders[spine_folders_[spine.first + i + 1]];
      making +=
          new_folder_clusters(next.name_entries + (next.has_description ? 1 : 0), per_cluster_);
      spine_making_[spine.first + i] = making;
    }
    spine.on_disk = 0;
    while (spine.on_disk < spine.length &&
           applied_[spine_folders_[spine.first + spine.on_disk]].exists) {
      ++spine.on_disk;
    }
    const std::uint32_t lowest = spine_folders_[spine.first + spine.length - 1];
    spine.segment = static_cast<std::uint32_t>(segment_classes_.size());
    spine.segments = class_begin_[lowest + 1] - class_begin_[lowest];
    segment_classes_.insert(
        segment_classes_.end(),
        classes_.begin() + static_cast<std::ptrdiff_t>(class_begin_[lowest]),
        classes_.begin() + static_cast<std::ptrdiff_t>(class_begin_[lowest + 1]));
  }
}

std::size_t FolderPicker::spine_segment(std::size_t row) const {
  const std::uint32_t folder = tree_.row_folder[row];
  const Spine& spine = spines_[spine_of_[top_[folder]] - 1];
  const std::uint32_t below = anchor_[folder];
  const Class c = below == root_folder ? Class{tree_.row_name_entries[row], listed_[row]}
                                       : Class{tree_.folders[below].name_entries,
                                               tree_.folders[below].has_description};
  const auto first = segment_classes_.begin() + spine.segment;
  return spine.segment +
         static_cast<std::size_t>(std::lower_bound(first, first + spine.segments, c) - first);
}

std::int64_t FolderPicker::below_spine_clusters(std::size_t row) const {
  const std::uint32_t folder = tree_.row_folder[row];
  const std::uint32_t below = anchor_[folder];
  if (below == root_folder) {
    return 0;  // in the spine's lowest folder
  }
  const std::int64_t own = tree_.row_name_entries[row];
  return chain_clusters_[folder] - chain_clusters_[below] +
         new_folder_clusters(own + (listed_[row] ? 1 : 0), per_cluster_);
}

void FolderPicker::collect_spine_sources() {
  for (const Spine& spine : spines_) {
    const std::uint32_t* folders = &spine_folders_[spine.first];
    const FolderRoom* lowest = nullptr;
    std::int64_t missing = 0;  // the spine's missing folders' cost beside the lowest's entries
    if (spine.on_disk == spine.length) {
      lowest = &applied_[folders[spine.length - 1]];
    } else {
      const FolderRoom& above =
          applied_[spine.on_disk == 0 ? root_folder : folders[spine.on_disk - 1]];
      const TreeFolder& next = tree_.folders[folders[spine.on_disk]];
      const std::optional<std::int64_t> growth = growth_clusters(
          above, next.name_entries + (next.has_description && !above.has_list ? 1 : 0));
      if (!growth) {
        continue;
      }
      missing = *growth + spine_making_[spine.first + spine.on_disk];
    }
    for (std::size_t s = spine.segment; s < spine.segment + spine.segments; ++s) {
      if (segment_rows_[s] == 0) {
        continue;
      }
      const auto [entries, listed] = segment_classes_[s];
      std::int64_t term = 0;
      if (lowest != nullptr) {
        const std::optional<std::int64_t> growth =
            growth_clusters(*lowest, entries + (listed && !lowest->has_list ? 1 : 0));
        if (!growth) {
          continue;
        }
        term = *growth;
      } else {
        term = missing + new_folder_clusters(entries + (listed ? 1 : 0), per_cluster_);
      }
      sources_.push_back({&chain_order_, s, &chain_bits_, term, true});
    }
  }
}

void FolderPicker::lazy_insert(std::size_t rank) {
  if (!chain_bits_.contains(rank)) {
    chain_bits_.insert(rank);
    ++segment_rows_[chain_order_.segment_of(rank)];
  }
}

void FolderPicker::lazy_erase(std::size_t rank) {
  if (chain_bits_.contains(rank)) {
    chain_bits_.erase(rank);
    --segment_rows_[chain_order_.segment_of(rank)];
  }
}

}  // namespace velm
