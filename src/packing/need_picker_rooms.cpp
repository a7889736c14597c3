// The folder picker's rooms: those told, applied at the next pick as the
// terms they move.
//
// A row's term is what its path costs from the deepest folder X on it that
// the disk holds: X takes the row or folder below it (holding), every
// folder below X is made anew (making). So a folder the disk holds adds,
// to the rows of each class of what it holds (its bucket: its own rows of
// that class, and the rows below its folders of that class), what it takes
// for that class, but to the rows below its folders that the disk holds
// too. A folder that comes onto the disk (its folders not yet there) turns
// the making of itself and its parent's holding of it into its own holding,
// for each class of what it holds; one that leaves, the reverse.
#include <algorithm>
#include <span>

#include "packing/packing_key.h"

#include "packing/need_picker.h"

namespace velm {

FolderRoom NeedPicker::folder(std::size_t folder) const {
  const FolderRoom* told = told_.room(folder);
  return told != nullptr ? *told : applied_[folder];
}

void NeedPicker::set_folder(std::size_t folder, const FolderRoom& room) {
  told_.tell(folder, room);
}

NeedPicker::Term NeedPicker::holding(const FolderRoom& room, Class c) {
  const std::optional<std::int64_t> clusters = holding_clusters(room, c.first, c.second);
  return clusters ? Term{*clusters, false} : Term{0, true};
}

std::int32_t NeedPicker::blocked(Term term) { return term.blocked ? 1 : 0; }

std::int64_t NeedPicker::making(std::uint32_t folder, Class c) const {
  return making_clusters(tree_.folders[folder], c.first, c.second, per_cluster_);
}

void NeedPicker::apply_told() {
  if (told_.empty()) {
    return;
  }
  // In folder order, which puts every folder after its parent: the folders
  // that leave from the deepest up, then the others from the top down, so
  // that the disk holds a folder only where it holds its parent throughout.
  std::sort(told_.all().begin(), told_.all().end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto it = told_.all().rbegin(); it != told_.all().rend(); ++it) {
    const auto& [f, room] = *it;
    if (f != root_folder && applied_[f].exists && !room.exists) {
      leave(f);
      unlink_held(f);
      applied_[f] = room;
    }
  }
  for (const auto& [f, room] : told_.all()) {
    if (f == root_folder || (applied_[f].exists && room.exists)) {
      change(f, applied_[f], room);
    } else if (room.exists) {
      arrive(f, room);
      link_held(f);
    }
    applied_[f] = room;
  }
  told_.forget();
}

void NeedPicker::arrive(std::uint32_t folder, const FolderRoom& room) {
  const std::uint32_t parent = tree_.folders[folder].parent;
  const Term up = holding(applied_[parent], folder_class(tree_.folders[folder]));
  for (std::size_t c = class_begin_[folder]; c < class_begin_[folder + 1]; ++c) {
    const Term in = holding(room, classes_[c]);
    add_to_class(folder, c, in.clusters - making(folder, classes_[c]) - up.clusters,
                 blocked(in) - blocked(up), false);
  }
  move_group(folder);
}

void NeedPicker::leave(std::uint32_t folder) {
  const std::uint32_t parent = tree_.folders[folder].parent;
  const Term up = holding(applied_[parent], folder_class(tree_.folders[folder]));
  for (std::size_t c = class_begin_[folder]; c < class_begin_[folder + 1]; ++c) {
    const Term in = holding(applied_[folder], classes_[c]);
    add_to_class(folder, c, up.clusters + making(folder, classes_[c]) - in.clusters,
                 blocked(up) - blocked(in), false);
  }
  move_group(folder);
}

void NeedPicker::change(std::uint32_t folder, const FolderRoom& before, const FolderRoom& after) {
  for (std::size_t c = class_begin_[folder]; c < class_begin_[folder + 1]; ++c) {
    const Term was = holding(before, classes_[c]);
    const Term is = holding(after, classes_[c]);
    if (was.clusters != is.clusters || was.blocked != is.blocked) {
      add_to_class(folder, c, is.clusters - was.clusters, blocked(is) - blocked(was), true);
    }
  }
  move_group(folder);
}

}  // namespace velm

namespace velm {

namespace {

// The parts of `runs` outside `cuts` (both sorted and apart), into `out`.
void subtract(std::span<const NeedTree::Run> runs, std::span<const NeedTree::Run> cuts,
              std::vector<NeedTree::Run>& out) {
  out.clear();
  auto cut = cuts.begin();
  for (const NeedTree::Run& run : runs) {
    std::uint32_t from = run.begin;
    while (cut != cuts.end() && cut->end <= from) {
      ++cut;
    }
    for (auto it = cut; it != cuts.end() && it->begin < run.end; ++it) {
      if (from < it->begin) {
        out.push_back({from, it->begin});
      }
      from = std::max(from, it->end);
    }
    if (from < run.end) {
      out.push_back({from, run.end});
    }
  }
}

}  // namespace

// The bucket's rows take the change, but those below the folders of this
// class that the disk holds (they go with those folders) and those of the
// folder's group (its classes' changes move the group as one, after).
void NeedPicker::add_to_class(std::uint32_t folder, std::size_t c, std::int64_t clusters,
                              std::int32_t blocked, bool below_held) {
  if (live_below_[folder] == 0) {
    return;  // every row below it is placed: their terms count no more
  }
  const std::uint32_t* bucket = &bucket_begin_[2 * c];
  cut_.clear();
  if (below_held) {
    for (std::uint32_t f = first_held_[folder]; f != none; f = next_held_[f]) {
      if (live_below_[f] != 0 && folder_class(tree_.folders[f]) == classes_[c]) {
        cut_.insert(cut_.end(), runs_.begin() + subtree_begin_[2 * f],
                    runs_.begin() + subtree_begin_[2 * f + 1]);
      }
    }
  }
  auto runs = std::span<const NeedTree::Run>(runs_).subspan(bucket[0], bucket[1] - bucket[0]);
  if (folder_group_[folder] != 0) {
    const GroupState& group = groups_[folder_group_[folder] - 1];
    for (std::uint32_t i = 0; i < group.classes; ++i) {
      GroupClass& gc = group_classes_[group.first_class + i];
      if (gc.c != c) {
        continue;
      }
      gc.term += clusters;
      gc.blocked += blocked;
      // The bucket's runs in the group, one after another, are left out at
      // once (many, when its classes come one among the other), but the
      // rows of a run that goes on past either end of the group.
      const auto from = std::partition_point(
          runs.begin(), runs.end(), [&](const Run& run) { return run.end <= group.rows.begin; });
      const auto to = std::partition_point(
          from, runs.end(), [&](const Run& run) { return run.begin < group.rows.end; });
      outside_.assign(runs.begin(), from);
      if (from != to && from->begin < group.rows.begin) {
        outside_.push_back({from->begin, group.rows.begin});
      }
      if (from != to && (to - 1)->end > group.rows.end) {
        outside_.push_back({group.rows.end, (to - 1)->end});
      }
      outside_.insert(outside_.end(), to, runs.end());
      runs = outside_;
    }
  }
  if (cut_.empty()) {
    needs_.add(runs, clusters, blocked);
    return;
  }
  std::sort(cut_.begin(), cut_.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
  subtract(runs, cut_, pieces_);
  needs_.add(pieces_, clusters, blocked);
}

// The bucket's runs of class c within rows [begin, end), into pieces_.
void NeedPicker::runs_of_class(std::size_t c, std::uint32_t begin, std::uint32_t end) {
  pieces_.clear();
  const auto runs = std::span<const NeedTree::Run>(runs_).subspan(
      bucket_begin_[2 * c], bucket_begin_[2 * c + 1] - bucket_begin_[2 * c]);
  for (auto it = std::partition_point(runs.begin(), runs.end(),
                                      [&](const Run& run) { return run.end <= begin; });
       it != runs.end() && it->begin < end; ++it) {
    pieces_.push_back({std::max(it->begin, begin), std::min(it->end, end)});
  }
}

// The folder's group as its classes count now: what all of them moved by
// alike onto every row of it, the classes that count one more in the mask
// (a cluster; for the root, which grows not, the count), and what a class
// moved by beyond that onto its own rows.
void NeedPicker::move_group(std::uint32_t folder) {
  if (folder_group_[folder] == 0) {
    return;
  }
  const std::size_t g = folder_group_[folder] - 1;
  GroupState& group = groups_[g];
  const bool blocks = group.rows.blocks;
  const std::span<GroupClass> classes(group_classes_.data() + group.first_class, group.classes);
  std::int64_t least_masked = max_count;
  std::int64_t least_other = max_count;
  const auto masked = [&](const GroupClass& gc) {
    return blocks ? std::int64_t{gc.blocked - gc.stored_blocked} : gc.term - gc.stored_term;
  };
  const auto other = [&](const GroupClass& gc) {
    return blocks ? gc.term - gc.stored_term : std::int64_t{gc.blocked - gc.stored_blocked};
  };
  for (const GroupClass& gc : classes) {
    least_masked = std::min(least_masked, masked(gc));
    least_other = std::min(least_other, other(gc));
  }
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (masked(classes[i]) > least_masked) {
      mask = static_cast<std::uint8_t>(mask | 1u << i);
    }
  }
  if (mask == (1u << classes.size()) - 1) {
    mask = 0;  // every class one more: that is the same for all
    ++least_masked;
  }
  const std::int64_t all_term = blocks ? least_other : least_masked;
  const auto all_blocked = static_cast<std::int32_t>(blocks ? least_masked : least_other);
  needs_.add(group.rows.begin, group.rows.end, all_term, all_blocked);
  for (std::size_t i = 0; i < classes.size(); ++i) {
    GroupClass& gc = classes[i];
    const std::int64_t in_mask = mask >> i & 1u;
    const std::int64_t beyond_masked = masked(gc) - least_masked - in_mask;
    const std::int64_t beyond_other = other(gc) - least_other;
    const std::int64_t term = blocks ? beyond_other : beyond_masked;
    const auto count = static_cast<std::int32_t>(blocks ? beyond_masked : beyond_other);
    if (term != 0 || count != 0) {
      runs_of_class(gc.c, group.rows.begin, group.rows.end);
      needs_.add(pieces_, term, count);
    }
    gc.stored_term = gc.term - (blocks ? 0 : in_mask);
    gc.stored_blocked = gc.blocked - static_cast<std::int32_t>(blocks ? in_mask : 0);
  }
  if (mask != group.mask) {
    group.mask = mask;
    needs_.set_mask(g, mask);
  }
}

void NeedPicker::link_held(std::uint32_t folder) {
  const std::uint32_t parent = tree_.folders[folder].parent;
  next_held_[folder] = first_held_[parent];
  previous_held_[folder] = none;
  if (first_held_[parent] != none) {
    previous_held_[first_held_[parent]] = folder;
  }
  first_held_[parent] = folder;
}

void NeedPicker::unlink_held(std::uint32_t folder) {
  const std::uint32_t parent = tree_.folders[folder].parent;
  if (previous_held_[folder] != none) {
    next_held_[previous_held_[folder]] = next_held_[folder];
  } else {
    first_held_[parent] = next_held_[folder];
  }
  if (next_held_[folder] != none) {
    previous_held_[next_held_[folder]] = previous_held_[folder];
  }
  next_held_[folder] = previous_held_[folder] = none;
}

}  // namespace velm
