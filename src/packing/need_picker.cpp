#include "packing/need_picker.h"

#include <algorithm>

#include "packing/packing_key.h"
#include "packing/plan_rows.h"

namespace velm {

NeedPicker::NeedPicker(FileTable& table, const FolderTree& tree, std::size_t least_rows_in_group)
    : table_(table), tree_(tree), least_rows_in_group_(least_rows_in_group) {
  check_plan_input(table, tree, max_rows);
  const std::size_t folders = tree.folders.size();
  applied_ = blank_disk(folders, 0, FolderRoom{}.entries_per_cluster);
  told_.resize(folders);
  state_ = initial_row_states(table);
  listed_ = listed_rows(table, tree);
  first_held_.assign(folders, none);
  next_held_.assign(folders, none);
  previous_held_.assign(folders, none);
  live_below_.assign(folders, 0);
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (state_[row] != RowState::gone) {
      ++live_below_[tree.row_folder[row]];
    }
  }
  for (std::size_t f = folders; f-- > 1;) {
    live_below_[tree.folders[f].parent] += live_below_[f];
  }
  lay_out_tree();
}

NeedPicker::Class NeedPicker::row_class(std::size_t row) const {
  return {tree_.row_name_entries[row], listed_[row]};
}

void NeedPicker::lay_out_tree() {
  const std::size_t folders = tree_.folders.size();
  const std::size_t rows = tree_.row_folder.size();

  // The classes of what each folder holds: what its room is asked for.
  std::vector<std::pair<std::uint32_t, Class>> held;
  held.reserve(folders + rows);
  for (std::size_t f = 1; f < folders; ++f) {
    held.push_back({tree_.folders[f].parent, folder_class(tree_.folders[f])});
  }
  for (std::size_t row = 0; row < rows; ++row) {
    held.push_back({tree_.row_folder[row], row_class(row)});
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  class_begin_.assign(folders + 1, 0);
  classes_.clear();
  classes_.reserve(held.size());
  for (const auto& [folder, c] : held) {
    ++class_begin_[folder + 1];
    classes_.push_back(c);
  }
  std::vector<std::pair<std::uint32_t, Class>>().swap(held);
  for (std::size_t f = 0; f < folders; ++f) {
    class_begin_[f + 1] += class_begin_[f];
  }

  // Each folder's rows (in table order) and folders.
  std::vector<std::uint32_t> row_begin(folders + 1, 0);
  for (const std::uint32_t f : tree_.row_folder) {
    ++row_begin[f + 1];
  }
  std::vector<std::uint32_t> child_begin(folders + 1, 0);
  for (std::size_t f = 1; f < folders; ++f) {
    ++child_begin[tree_.folders[f].parent + 1];
  }
  for (std::size_t f = 0; f < folders; ++f) {
    row_begin[f + 1] += row_begin[f];
    child_begin[f + 1] += child_begin[f];
  }
  std::vector<std::uint32_t> rows_by_folder(rows);
  {
    std::vector<std::uint32_t> at(row_begin.begin(), row_begin.end() - 1);
    for (std::size_t row = 0; row < rows; ++row) {
      rows_by_folder[at[tree_.row_folder[row]]++] = static_cast<std::uint32_t>(row);
    }
  }
  std::vector<std::uint32_t> children(folders > 0 ? folders - 1 : 0);
  {
    std::vector<std::uint32_t> at(child_begin.begin(), child_begin.end() - 1);
    for (std::size_t f = 1; f < folders; ++f) {
      children[at[tree_.folders[f].parent]++] = static_cast<std::uint32_t>(f);
    }
  }

  // Runs of rows, folders from the last up: a folder's after those below it.
  // Its bucket of a class: its rows of that class and the rows below its
  // folders of that class.
  std::vector<Run> subtree(folders, Run{0, 0});
  std::vector<Run> bucket(classes_.size(), Run{0, 0});
  runs_.clear();
  std::vector<Run> gathered;
  const auto keep = [&]() {
    std::sort(gathered.begin(), gathered.end(),
              [](const Run& a, const Run& b) { return a.begin < b.begin; });
    const auto first = static_cast<std::uint32_t>(runs_.size());
    for (const Run& run : gathered) {
      if (runs_.size() > first && runs_.back().end == run.begin) {
        runs_.back().end = run.end;
      } else {
        runs_.push_back(run);
      }
    }
    gathered.clear();
    return Run{first, static_cast<std::uint32_t>(runs_.size())};
  };
  const auto add_rows = [&](std::size_t f, const Class* only) {
    for (std::uint32_t i = row_begin[f]; i < row_begin[f + 1]; ++i) {
      const std::uint32_t row = rows_by_folder[i];
      if (only != nullptr && row_class(row) != *only) {
        continue;
      }
      if (!gathered.empty() && gathered.back().end == row) {
        ++gathered.back().end;
      } else {
        gathered.push_back({row, row + 1});
      }
    }
  };
  const auto add_below = [&](std::uint32_t child) {
    for (std::uint32_t i = subtree[child].begin; i < subtree[child].end; ++i) {
      gathered.push_back(runs_[i]);
    }
  };
  for (std::size_t f = folders; f-- > 0;) {
    for (std::uint32_t c = class_begin_[f]; c < class_begin_[f + 1]; ++c) {
      add_rows(f, &classes_[c]);
      for (std::uint32_t i = child_begin[f]; i < child_begin[f + 1]; ++i) {
        if (folder_class(tree_.folders[children[i]]) == classes_[c]) {
          add_below(children[i]);
        }
      }
      bucket[c] = keep();
    }
    if (f != root_folder) {
      add_rows(f, nullptr);
      for (std::uint32_t i = child_begin[f]; i < child_begin[f + 1]; ++i) {
        add_below(children[i]);
      }
      subtree[f] = keep();
    }
  }
  runs_.shrink_to_fit();
  find_groups(row_begin, rows_by_folder);
  bucket_begin_.resize(bucket.size() * 2);
  subtree_begin_.resize(subtree.size() * 2);
  for (std::size_t c = 0; c < bucket.size(); ++c) {
    bucket_begin_[2 * c] = bucket[c].begin;
    bucket_begin_[2 * c + 1] = bucket[c].end;
  }
  for (std::size_t f = 0; f < subtree.size(); ++f) {
    subtree_begin_[2 * f] = subtree[f].begin;
    subtree_begin_[2 * f + 1] = subtree[f].end;
  }
  weigh_runs();
}

// A folder whose own rows are a run of the table of at least
// least_rows_in_group_, in a few classes that come one among the other,
// is a group: its rows of one class are no run, and each change of its
// room would move them one by one.
void NeedPicker::find_groups(const std::vector<std::uint32_t>& row_begin,
                             const std::vector<std::uint32_t>& rows_by_folder) {
  groups_.clear();
  group_classes_.clear();
  folder_group_.assign(tree_.folders.size(), 0);
  const std::size_t least = std::max(least_rows_in_group_, NeedTree::block_least);
  for (std::size_t f = 0; f < tree_.folders.size(); ++f) {
    const std::uint32_t first = row_begin[f];
    const std::uint32_t count = row_begin[f + 1] - first;
    if (count < least || rows_by_folder[first + count - 1] - rows_by_folder[first] + 1 != count) {
      continue;
    }
    std::vector<Class> seen;
    std::size_t changes = 0;
    for (std::uint32_t i = first; i < first + count; ++i) {
      const Class c = row_class(rows_by_folder[i]);
      if (i > first && c != row_class(rows_by_folder[i - 1])) {
        ++changes;
      }
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
        seen.push_back(c);
      }
    }
    if (seen.size() < 2 || seen.size() > NeedTree::max_group_classes || changes < seen.size()) {
      continue;
    }
    GroupState group{
        .folder = static_cast<std::uint32_t>(f),
        .rows = {rows_by_folder[first], rows_by_folder[first] + count, f == root_folder},
        .first_class = static_cast<std::uint32_t>(group_classes_.size()),
        .classes = static_cast<std::uint32_t>(seen.size())};
    for (std::uint32_t c = class_begin_[f]; c < class_begin_[f + 1]; ++c) {
      if (std::find(seen.begin(), seen.end(), classes_[c]) != seen.end()) {
        group_classes_.push_back({.c = c});
      }
    }
    groups_.push_back(group);
    folder_group_[f] = static_cast<std::uint32_t>(groups_.size());
  }
  // In the order of the table, as the need tree takes them.
  std::vector<std::uint32_t> order(groups_.size());
  for (std::uint32_t g = 0; g < order.size(); ++g) {
    order[g] = g;
  }
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return groups_[a].rows.begin < groups_[b].rows.begin;
  });
  std::vector<GroupState> sorted;
  for (const std::uint32_t g : order) {
    sorted.push_back(groups_[g]);
    folder_group_[groups_[g].folder] = static_cast<std::uint32_t>(sorted.size());
  }
  groups_ = std::move(sorted);
}

void NeedPicker::weigh_runs() {
  std::int64_t live = 0;
  for (const RowState state : state_) {
    live += state != RowState::gone ? 1 : 0;
  }
  runs_per_disk_ = 0;
  if (live == 0) {
    return;
  }
  for (std::size_t f = 0; f < tree_.folders.size(); ++f) {
    if (live_below_[f] == 0) {
      continue;
    }
    const GroupState* group = folder_group_[f] != 0 ? &groups_[folder_group_[f] - 1] : nullptr;
    std::size_t runs = 0;
    for (std::uint32_t c = class_begin_[f]; c < class_begin_[f + 1]; ++c) {
      for (std::uint32_t i = bucket_begin_[2 * c]; i < bucket_begin_[2 * c + 1]; ++i) {
        // A group's own rows move with its mask, not by runs.
        const bool in_group = group != nullptr && runs_[i].begin >= group->rows.begin &&
                              runs_[i].end <= group->rows.end;
        runs += in_group ? 0 : 1;
      }
    }
    runs_per_disk_ +=
        static_cast<double>(runs) * static_cast<double>(live_below_[f]) / static_cast<double>(live);
  }
}

std::uint8_t NeedPicker::group_class_of(std::size_t row) const {
  const GroupState& group = groups_[folder_group_[tree_.row_folder[row]] - 1];
  const Class own = row_class(row);
  for (std::uint32_t i = 0; i < group.classes; ++i) {
    if (classes_[group_classes_[group.first_class + i].c] == own) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return 0;
}

void NeedPicker::build(std::uint64_t unit, std::int64_t per_cluster) {
  unit_ = unit;
  per_cluster_ = per_cluster;
  const auto bytes = static_cast<std::int64_t>(unit);
  const std::size_t folders = tree_.folders.size();
  // Per folder the term of its own entry, up to the first folder the disk holds.
  std::vector<Term> above(folders);
  for (std::size_t f = 1; f < folders; ++f) {
    const std::uint32_t parent = tree_.folders[f].parent;
    const Class own = folder_class(tree_.folders[f]);
    if (applied_[parent].exists) {
      above[f] = holding(applied_[parent], own);
    } else {
      above[f] = {making(parent, own) + above[parent].clusters, above[parent].blocked};
    }
  }
  const std::vector<std::int64_t>& size =
      unit == small_unit ? table_.sector_units : table_.kb_units;
  const auto row_at = [&](std::size_t row) {
    NeedTree::Row r;
    r.present = state_[row] == RowState::waiting;
    if (size[row] < 0) {
      r.present = false;
      return r;
    }
    const std::int64_t entry = table_.descriptions[row].description_length;
    const std::int64_t whole = entry / bytes;
    r.units = size[row] > max_count - whole ? max_count : size[row] + whole;
    r.remainder = static_cast<std::uint16_t>(entry % bytes);
    const std::uint32_t folder = tree_.row_folder[row];
    const Class own = row_class(row);
    const Term term = applied_[folder].exists ? holding(applied_[folder], own)
                                              : Term{making(folder, own) + above[folder].clusters,
                                                     above[folder].blocked};
    r.term = term.clusters;
    r.blocked = term.blocked;
    if (folder_group_[folder] != 0) {
      r.group_class = group_class_of(row);
    }
    return r;
  };
  // Each group as its rows count now, its mask 0.
  std::vector<NeedTree::Group> groups;
  for (GroupState& group : groups_) {
    group.mask = 0;
    groups.push_back(group.rows);
    const std::uint32_t f = group.folder;
    for (std::uint32_t i = 0; i < group.classes; ++i) {
      GroupClass& gc = group_classes_[group.first_class + i];
      const Term term = applied_[f].exists
                            ? holding(applied_[f], classes_[gc.c])
                            : Term{making(f, classes_[gc.c]) + above[f].clusters, above[f].blocked};
      gc.term = gc.stored_term = term.clusters;
      gc.blocked = gc.stored_blocked = blocked(term);
    }
  }
  // Blocks end where the runs that the rooms add over begin and end.
  std::vector<std::uint32_t> boundaries;
  boundaries.reserve(2 * runs_.size());
  for (const Run& run : runs_) {
    boundaries.push_back(run.begin);
    boundaries.push_back(run.end);
  }
  std::sort(boundaries.begin(), boundaries.end());
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  needs_.assign(table_.rows(), row_at, size, bytes, boundaries, groups);
}

std::optional<std::size_t> NeedPicker::next(const Room& room) {
  check_plan_unit(room);
  if (table_.waiting == 0) {
    return std::nullopt;
  }
  const std::int64_t per_cluster = folder(root_folder).entries_per_cluster;
  if (room.unit != unit_ || per_cluster != per_cluster_) {
    // Every term anew: the rooms as told, and the folders held as they say.
    for (const auto& [f, told] : told_.all()) {
      applied_[f] = told;
    }
    told_.forget();
    std::fill(first_held_.begin(), first_held_.end(), none);
    for (std::size_t f = 1; f < applied_.size(); ++f) {
      if (applied_[f].exists) {
        link_held(static_cast<std::uint32_t>(f));
      }
    }
    build(room.unit, per_cluster);
  } else {
    apply_told();
  }
  return pick(room);
}

void NeedPicker::place(std::size_t row) {
  if (state_[row] == RowState::gone) {
    return;
  }
  if (state_[row] == RowState::waiting && unit_ != 0) {
    needs_.set_present(row, false);
  }
  state_[row] = RowState::gone;
  for (std::uint32_t f = tree_.row_folder[row];; f = tree_.folders[f].parent) {
    --live_below_[f];
    if (f == root_folder) {
      break;
    }
  }
  place_row(table_, row);
}

void NeedPicker::pass_over(std::size_t row) {
  if (state_[row] != RowState::waiting) {
    return;
  }
  if (unit_ != 0) {
    needs_.set_present(row, false);
  }
  state_[row] = RowState::passed_over;
  passed_over_.push_back(static_cast<std::uint32_t>(row));
}

void NeedPicker::start_disk() {
  for (const std::uint32_t row : passed_over_) {
    if (state_[row] != RowState::passed_over) {
      continue;
    }
    state_[row] = RowState::waiting;
    if (unit_ != 0) {
      needs_.set_present(row, true);
    }
  }
  passed_over_.clear();
}

std::size_t NeedPicker::memory_bytes() const {
  const auto vector_bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return sizeof(*this) + needs_.memory_bytes() + vector_bytes(applied_) + told_.memory_bytes() +
         vector_bytes(class_begin_) + vector_bytes(classes_) + vector_bytes(bucket_begin_) +
         vector_bytes(subtree_begin_) + vector_bytes(runs_) + vector_bytes(first_held_) +
         vector_bytes(next_held_) + vector_bytes(previous_held_) + vector_bytes(live_below_) +
         vector_bytes(groups_) + vector_bytes(group_classes_) + vector_bytes(folder_group_) +
         vector_bytes(cut_) + vector_bytes(pieces_) + vector_bytes(outside_) +
         vector_bytes(state_) + listed_.capacity() / 8 + vector_bytes(passed_over_);
}

}  // namespace velm
