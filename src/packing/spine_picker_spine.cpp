// The folder picker's spines: a folder with many rows below it keeps them in
// segments of their own while the disk holds no more of their paths than
// the folders from its top folder down to the lowest folder above all of
// them (the spine). Spines below the top share their upper folders, and a
// row goes with the spine of the deepest lowest folder above it.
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

#include "packing/spine_picker.h"

namespace velm {

namespace {

// A folder gets a spine when it holds at least one row in this many of the
// run (below a top folder: beside the rows of the spines below it): a
// folder below that moves its rows one by one when it comes onto a disk,
// as any folder does, and costs no query per pick.
constexpr std::size_t spine_share = 64;
// Every pick asks each segment of the spines: the top folders' spines'
// segments, and those of all spines.
constexpr std::size_t max_top_spine_segments = 16;
constexpr std::size_t max_spine_segments = 64;

}  // namespace

void SpinePicker::find_spines() {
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
  // A big folder's spine ends at the lowest folder above all its rows; a
  // folder that holds nothing but its one big folder has that one's spine.
  struct Candidate {
    std::uint32_t lowest;
    std::size_t own;  // its rows but those below a lower candidate
    std::size_t classes;
    bool top;
  };
  std::vector<Candidate> candidates;
  for (std::size_t f = 1; f < folders; ++f) {
    const std::uint32_t parent = tree_.folders[f].parent;
    if (below[f] == 0 || below[f] * spine_share < rows ||
        (parent != root_folder && in[parent] == 0 && children[parent] == 1)) {
      continue;
    }
    auto lowest = static_cast<std::uint32_t>(f);
    while (in[lowest] == 0 && children[lowest] == 1) {
      lowest = child[lowest];
    }
    candidates.push_back({lowest, below[lowest], class_begin_[lowest + 1] - class_begin_[lowest],
                          parent == root_folder});
  }
  {
    // Per folder its candidate + 1 and the nearest candidate at or above
    // it + 1 (in the room of what is read no more).
    std::vector<std::uint32_t>& candidate_at = in;
    std::vector<std::uint32_t>& nearest = children;
    std::fill(candidate_at.begin(), candidate_at.end(), 0);
    std::fill(nearest.begin(), nearest.end(), 0);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      candidate_at[candidates[i].lowest] = static_cast<std::uint32_t>(i + 1);
    }
    for (std::size_t f = 1; f < folders; ++f) {
      const std::uint32_t parent = tree_.folders[f].parent;
      if (candidate_at[f] != 0 && nearest[parent] != 0) {
        candidates[nearest[parent] - 1].own -= below[f];
      }
      nearest[f] = candidate_at[f] != 0 ? candidate_at[f] : nearest[parent];
    }
  }
  // The top folders first, as their spines keep the rows of the folders
  // below them beside the lower spines; then the most rows per segment.
  const auto rows_of = [&](const Candidate& c) -> std::uint64_t {
    return c.top ? below[c.lowest] : c.own;
  };
  std::stable_sort(
      candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        return a.top != b.top ? a.top : rows_of(a) * b.classes > rows_of(b) * a.classes;
      });
  row_spine_.assign(folders, 0);
  spines_.clear();
  spine_folders_.clear();
  std::size_t segments = 0;
  for (const Candidate& c : candidates) {
    if (segments + c.classes > (c.top ? max_top_spine_segments : max_spine_segments) ||
        (!c.top && (c.own * spine_share < rows || c.own < least_rows_below_top_))) {
      continue;
    }
    segments += c.classes;
    Spine spine;
    spine.first = static_cast<std::uint32_t>(spine_folders_.size());
    for (std::uint32_t f = c.lowest; f != root_folder; f = tree_.folders[f].parent) {
      spine_folders_.push_back(f);
    }
    std::reverse(spine_folders_.begin() + spine.first, spine_folders_.end());
    spine.length = static_cast<std::uint32_t>(spine_folders_.size()) - spine.first;
    spines_.push_back(spine);
    row_spine_[c.lowest] = static_cast<std::uint32_t>(spines_.size());
  }
  spine_making_.assign(spine_folders_.size(), 0);
  folder_spines_begin_.assign(folders + 1, 0);
  for (const std::uint32_t f : spine_folders_) {
    ++folder_spines_begin_[f + 1];
  }
  for (std::size_t f = 0; f < folders; ++f) {
    folder_spines_begin_[f + 1] += folder_spines_begin_[f];
  }
  folder_spines_.assign(spine_folders_.size(), 0);
  {
    std::vector<std::uint32_t> at(folder_spines_begin_.begin(), folder_spines_begin_.end() - 1);
    for (std::size_t s = 0; s < spines_.size(); ++s) {
      for (std::size_t i = spines_[s].first; i < spines_[s].first + spines_[s].length; ++i) {
        folder_spines_[at[spine_folders_[i]]++] = static_cast<std::uint32_t>(s);
      }
    }
  }

  lowest_places_.clear();
  for (const Spine& spine : spines_) {
    const std::uint32_t lowest = spine_folders_[spine.first + spine.length - 1];
    lowest_places_.push_back({preorder_[lowest], preorder_[lowest] + subtree_size_[lowest]});
  }
  std::sort(lowest_places_.begin(), lowest_places_.end());

  anchor_.assign(folders, root_folder);
  for (std::size_t f = 1; f < folders; ++f) {
    const std::uint32_t parent = tree_.folders[f].parent;
    if (row_spine_[f] == 0) {
      row_spine_[f] = row_spine_[parent];
    }
    if (row_spine_[f] == 0) {
      anchor_[f] = top_[f];
    } else if (!is_lowest(static_cast<std::uint32_t>(f))) {
      anchor_[f] = is_lowest(parent) ? static_cast<std::uint32_t>(f) : anchor_[parent];
    }
  }
}

bool SpinePicker::is_lowest(std::uint32_t folder) const {
  if (row_spine_[folder] == 0) {
    return false;
  }
  const Spine& spine = spines_[row_spine_[folder] - 1];
  return spine_folders_[spine.first + spine.length - 1] == folder;
}

// Per spine: its making costs at the root's entries per cluster, its folders
// on the disk, and its segments after the shared ones, one per class held
// by its lowest folder.
void SpinePicker::build_spines() {
  for (Spine& spine : spines_) {
    std::int64_t making =
        line_clusters(tree_.folders[spine_folders_[spine.first + spine.length - 1]], per_cluster_);
    spine_making_[spine.first + spine.length - 1] = making;
    for (std::uint32_t i = spine.length - 1; i-- > 0;) {
      const TreeFolder& next = tree_.folders[spine_folders_[spine.first + i + 1]];
      making +=
          new_folder_clusters(next.name_entries + (next.has_description ? 1 : 0), per_cluster_) +
          line_clusters(tree_.folders[spine_folders_[spine.first + i]], per_cluster_);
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

std::size_t SpinePicker::spine_segment(std::size_t row) const {
  const std::uint32_t folder = tree_.row_folder[row];
  const Spine& spine = spines_[row_spine_[folder] - 1];
  const std::uint32_t below = anchor_[folder];
  const Class c = below == root_folder ? Class{tree_.row_name_entries[row], listed_[row]}
                                       : Class{tree_.folders[below].name_entries,
                                               tree_.folders[below].has_description};
  const auto first = segment_classes_.begin() + spine.segment;
  return spine.segment +
         static_cast<std::size_t>(std::lower_bound(first, first + spine.segments, c) - first);
}

std::int64_t SpinePicker::below_spine_clusters(std::size_t row) const {
  const std::uint32_t folder = tree_.row_folder[row];
  const std::uint32_t below = anchor_[folder];
  if (below == root_folder) {
    return 0;  // in the spine's lowest folder
  }
  const std::int64_t own = tree_.row_name_entries[row];
  // chain_clusters_ counts each folder's line with it: `below`'s is counted here.
  return chain_clusters_[folder] - chain_clusters_[below] +
         line_clusters(tree_.folders[below], per_cluster_) +
         new_folder_clusters(own + (listed_[row] ? 1 : 0), per_cluster_);
}

void SpinePicker::collect_spine_sources() {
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

void SpinePicker::lazy_insert(std::size_t rank) {
  if (!chain_bits_.contains(rank)) {
    chain_bits_.insert(rank);
    ++segment_rows_[chain_order_.segment_of(rank)];
  }
}

void SpinePicker::lazy_erase(std::size_t rank) {
  if (chain_bits_.contains(rank)) {
    chain_bits_.erase(rank);
    --segment_rows_[chain_order_.segment_of(rank)];
  }
}

}  // namespace velm
