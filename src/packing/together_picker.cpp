#include "packing/together_picker.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace velm {

namespace {

const FolderTree& checked(const FileTable& table, const FolderTree& tree) {
  if (!is_valid_tree(tree, table.rows())) {
    throw std::invalid_argument("the folder tree does not fit the file table");
  }
  if (table.rows() > FolderPicker::max_rows) {
    throw std::length_error("too many rows for a together picker");
  }
  return tree;
}

std::vector<std::uint32_t> rows_alone(const FolderUnits& units) {
  std::vector<std::uint32_t> rows;
  for (std::size_t row = 0; row < units.of_row.size(); ++row) {
    if (units.of_row[row] == 0) {
      rows.push_back(static_cast<std::uint32_t>(row));
    }
  }
  return rows;
}

std::vector<std::uint32_t> places_alone(const FolderUnits& units,
                                        const std::vector<std::uint32_t>& rows) {
  std::vector<std::uint32_t> places(units.of_row.size(), 0);
  for (std::size_t at = 0; at < rows.size(); ++at) {
    places[rows[at]] = static_cast<std::uint32_t>(at);
  }
  return places;
}

// The table of the rows placed alone: what the packing rule reads of them, their units and
// their entries' lengths (not their texts, sizes or times, which the rule does not read).
FileTable table_of(const FileTable& table, const std::vector<std::uint32_t>& rows) {
  FileTable alone;
  alone.kb_units.reserve(rows.size());
  alone.sector_units.reserve(rows.size());
  alone.descriptions.reserve(rows.size());
  for (const std::uint32_t row : rows) {
    alone.kb_units.push_back(table.kb_units[row]);
    alone.sector_units.push_back(table.sector_units[row]);
    alone.descriptions.push_back(
        {.description_length = table.descriptions[row].description_length, .description = {}});
    alone.waiting += table.is_waiting(row) ? 1 : 0;
  }
  return alone;
}

FolderTree tree_of(const FolderTree& tree, const std::vector<std::uint32_t>& rows) {
  FolderTree alone{.folders = tree.folders, .row_folder = {}, .row_name_entries = {}};
  alone.row_folder.reserve(rows.size());
  alone.row_name_entries.reserve(rows.size());
  for (const std::uint32_t row : rows) {
    alone.row_folder.push_back(tree.row_folder[row]);
    alone.row_name_entries.push_back(tree.row_name_entries[row]);
  }
  return alone;
}

template <typename T>
std::size_t bytes_of(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

}  // namespace

TogetherPicker::TogetherPicker(FileTable& table, const FolderTree& tree, const BlankDisk& blank,
                               const FolderPicker::Options& alone)
    : table_(table),
      tree_(checked(table, tree)),
      units_(find_units(table, tree, blank)),
      rooms_(blank_disk(tree.folders.size(), 0, FolderRoom{}.entries_per_cluster)),
      roomy_(roomy_blank_disk(tree.folders.size())),
      alone_rows_(rows_alone(units_)),
      alone_of_row_(places_alone(units_, alone_rows_)),
      alone_table_(table_of(table, alone_rows_)),
      alone_tree_(tree_of(tree, alone_rows_)),
      alone_(alone_table_, alone_tree_, alone) {
  const std::size_t count = units_.size();
  state_.assign(count, UnitState::waiting);
  left_.resize(count);
  for (std::size_t unit = 0; unit < count; ++unit) {
    left_[unit] = static_cast<std::uint32_t>(units_.rows_of(unit).size());
  }
  lost_rows_.assign(count, 0);
  on_disk_.assign(count, 0);
  sums_.resize(count);
  key_.assign(count, 0);
  special_at_.assign(count, 0);
  passed_over_.assign(table.rows(), false);

  // The groups: one parent folder and one class of the folder's name.
  std::vector<std::uint32_t> by_class(count);
  for (std::uint32_t unit = 0; unit < count; ++unit) {
    by_class[unit] = unit;
  }
  const auto class_of = [&](std::uint32_t unit) {
    const TreeFolder& folder = tree_.folders[units_.folder[unit]];
    return std::tuple(folder.parent, folder.name_entries, folder.has_description);
  };
  std::stable_sort(by_class.begin(), by_class.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return class_of(a) < class_of(b); });
  group_of_.assign(count, 0);
  for (std::size_t at = 0; at < count; ++at) {
    const std::uint32_t unit = by_class[at];
    if (at == 0 || class_of(by_class[at - 1]) != class_of(unit)) {
      const auto [parent, entries, line] = class_of(unit);
      groups_.push_back({.parent = parent,
                         .name_entries = entries,
                         .has_description = line,
                         .begin = static_cast<std::uint32_t>(at),
                         .end = static_cast<std::uint32_t>(at)});
    }
    group_of_[unit] = static_cast<std::uint32_t>(groups_.size() - 1);
    ++groups_.back().end;
  }
  order_ = std::move(by_class);
  order_keys_.assign(count, 0);
  place_of_.assign(count, 0);
  present_.assign(count);
  parent_groups_.assign(tree_.folders.size() + 1, 0);
  for (const Group& group : groups_) {
    ++parent_groups_[group.parent + 1];
  }
  for (std::size_t f = 0; f < tree_.folders.size(); ++f) {
    parent_groups_[f + 1] += parent_groups_[f];
  }
  near_at_.assign(tree_.folders.size(), 0);
  present_below_.assign(tree_.folders.size(), 0);
}

void TogetherPicker::set_folder(std::size_t folder, const FolderRoom& room) {
  rooms_[folder] = room;
  alone_.set_folder(folder, room);
  if (const std::uint32_t unit = units_.of_folder[folder]; unit != 0) {
    on_disk_[unit - 1] = room.exists ? 1 : 0;
    update(unit - 1);
  }
  refresh_near(static_cast<std::uint32_t>(folder));
}

std::optional<std::size_t> TogetherPicker::next_of_open(const Room& room) {
  const std::span<const std::uint32_t> rows = units_.rows_of(*open_);
  for (; cursor_ < rows.size(); ++cursor_) {
    const std::uint32_t row = rows[cursor_];
    if (!table_.is_waiting(row) || passed_over_[row]) {
      continue;
    }
    if (const std::optional<std::int64_t> need = row_need(table_, tree_, rooms_, room, row);
        need && *need <= room.free_clusters) {
      return row;
    }
  }
  state_[*open_] = UnitState::closed;
  open_.reset();
  return std::nullopt;
}

void TogetherPicker::open(std::uint32_t unit) {
  open_ = unit;
  cursor_ = 0;
  state_[unit] = UnitState::open;
  touched_.push_back(unit);
  update(unit);
}

std::optional<std::size_t> TogetherPicker::next(const Room& room) {
  if (room.unit != small_unit && room.unit != large_unit) {
    throw std::invalid_argument("a together picker packs in units of 512 or 1024 bytes");
  }
  if (room.unit != unit_ || rooms_[root_folder].entries_per_cluster != per_cluster_) {
    build(room.unit, rooms_[root_folder].entries_per_cluster);
  }
  for (;;) {
    if (open_) {
      if (const std::optional<std::size_t> row = next_of_open(room)) {
        return row;
      }
    }
    std::optional<std::size_t> alone;
    if (alone_.waiting() != 0) {
      if (const std::optional<std::size_t> at = alone_.next(room)) {
        alone = alone_rows_[*at];
      }
    }
    const std::int64_t alone_need =
        alone ? *row_need(table_, tree_, rooms_, room, *alone) : std::int64_t{0};
    const std::optional<UnitChoice> unit = best_unit(room, alone_need);
    if (!unit || (alone && unit->need < alone_need)) {
      return alone;
    }
    open(unit->unit);
  }
}

void TogetherPicker::place(std::size_t row) {
  if (!table_.is_waiting(row)) {
    return;
  }
  if (const std::uint32_t unit = units_.of_row[row]; unit != 0) {
    place_row(table_, row);
    --left_[unit - 1];
    lost_rows_[unit - 1] = 1;
    return;
  }
  alone_.place(alone_of_row_[row]);
  place_row(table_, row);
}

void TogetherPicker::pass_over(std::size_t row) {
  if (!table_.is_waiting(row)) {
    return;
  }
  if (units_.of_row[row] != 0) {
    if (!passed_over_[row]) {
      passed_over_[row] = true;
      passed_rows_.push_back(static_cast<std::uint32_t>(row));
    }
    return;
  }
  alone_.pass_over(alone_of_row_[row]);
}

void TogetherPicker::start_disk() {
  alone_.start_disk();
  for (const std::uint32_t row : passed_rows_) {
    passed_over_[row] = false;
  }
  passed_rows_.clear();
  open_.reset();
  for (const std::uint32_t unit : touched_) {
    state_[unit] = UnitState::waiting;
    if (unit_ != 0 && left_[unit] != 0) {
      measure(unit);
    }
    update(unit);
  }
  touched_.clear();
}

std::size_t TogetherPicker::memory_bytes() const {
  return bytes_of(units_.folder) + bytes_of(units_.rows_begin) + bytes_of(units_.rows) +
         bytes_of(units_.of_row) + bytes_of(units_.of_folder) + bytes_of(rooms_) +
         bytes_of(roomy_) + bytes_of(alone_rows_) + bytes_of(alone_of_row_) +
         bytes_of(alone_table_.kb_units) + bytes_of(alone_table_.sector_units) +
         bytes_of(alone_table_.descriptions) + bytes_of(alone_tree_.folders) +
         bytes_of(alone_tree_.row_folder) + bytes_of(alone_tree_.row_name_entries) +
         alone_.memory_bytes() + bytes_of(state_) + bytes_of(left_) + bytes_of(lost_rows_) +
         bytes_of(on_disk_) + bytes_of(sums_) + bytes_of(key_) + bytes_of(group_of_) +
         bytes_of(place_of_) + bytes_of(special_at_) + bytes_of(touched_) + bytes_of(groups_) +
         bytes_of(order_) + bytes_of(order_keys_) + present_.memory_bytes() + bytes_of(specials_) +
         bytes_of(by_bound_) + least_.memory_bytes() + bytes_of(parent_groups_) +
         bytes_of(near_folders_) + bytes_of(near_at_) + passed_over_.capacity() / 8 +
         bytes_of(passed_rows_);
}

}  // namespace velm
