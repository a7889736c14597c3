#include "packing/together_selection.h"

#include "packing/folder_selection.h"

namespace velm {

TogetherReference::TogetherReference(FileTable& table, const FolderTree& tree,
                                     const BlankDisk& blank)
    : table_(table),
      tree_(tree),
      units_(find_units(table, tree, blank)),
      disk_(blank_disk(tree.folders.size(), 0, FolderRoom{}.entries_per_cluster)),
      roomy_(roomy_blank_disk(tree.folders.size())),
      passed_over_(table.rows(), false),
      state_(units_.size(), UnitState::waiting) {}

std::optional<std::size_t> TogetherReference::next_of_open(const Room& room) {
  const std::span<const std::uint32_t> rows = units_.rows_of(*open_);
  for (; cursor_ < rows.size(); ++cursor_) {
    const std::uint32_t row = rows[cursor_];
    if (!live(row)) {
      continue;
    }
    if (const std::optional<std::int64_t> need = row_need(table_, tree_, disk_, room, row);
        need && *need <= room.free_clusters) {
      return row;
    }
  }
  state_[*open_] = UnitState::closed;
  open_.reset();
  return std::nullopt;
}

std::optional<UnitChoice> TogetherReference::best_unit(const Room& room) const {
  std::optional<UnitChoice> best;
  std::optional<UnitChoice>
      best_near;  // of those whose parent folder (not the root) is on the disk
  const std::int64_t per_cluster = disk_[root_folder].entries_per_cluster;
  for (std::uint32_t unit = 0; unit < units_.size(); ++unit) {
    if (state_[unit] != UnitState::waiting) {
      continue;
    }
    const UnitSums sums = unit_sums(table_, tree_, units_.rows_of(unit), room.unit,
                                    [&](std::size_t row) { return !passed_over_[row]; });
    if (sums.rows == 0) {
      continue;
    }
    const std::uint32_t folder = units_.folder[unit];
    const std::optional<std::int64_t> need = unit_need(tree_, disk_, room, folder, sums);
    if (!need || *need > room.free_clusters) {
      continue;
    }
    const UnitChoice choice{unit, *need,
                            unit_key(tree_, roomy_, room.unit, per_cluster, folder, sums)};
    if (!best || better_unit(choice, *best)) {
      best = choice;
    }
    if (const std::uint32_t parent = tree_.folders[folder].parent;
        parent != root_folder && disk_[parent].exists &&
        (!best_near || better_unit(choice, *best_near))) {
      best_near = choice;
    }
  }
  return best_near ? best_near : best;
}

std::optional<std::size_t> TogetherReference::next(const Room& room) {
  for (;;) {
    if (open_) {
      if (const std::optional<std::size_t> row = next_of_open(room)) {
        return row;
      }
    }
    std::vector<bool> left_out = passed_over_;
    for (std::size_t row = 0; row < table_.rows(); ++row) {
      if (units_.of_row[row] != 0) {
        left_out[row] = true;
      }
    }
    const std::optional<std::size_t> alone =
        select_next_file_in_tree(table_, tree_, disk_, room, left_out);
    const std::optional<UnitChoice> unit = best_unit(room);
    if (!unit || (alone && unit->need < *row_need(table_, tree_, disk_, room, *alone))) {
      return alone;
    }
    open_ = unit->unit;
    state_[unit->unit] = UnitState::open;
    cursor_ = 0;
  }
}

void TogetherReference::place(std::size_t row) {
  if (table_.is_waiting(row)) {
    place_row(table_, row);
  }
}

void TogetherReference::pass_over(std::size_t row) {
  if (table_.is_waiting(row)) {
    passed_over_[row] = true;
  }
}

void TogetherReference::start_disk() {
  passed_over_.assign(table_.rows(), false);
  state_.assign(units_.size(), UnitState::waiting);
  open_.reset();
}

}  // namespace velm
