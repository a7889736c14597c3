// The together picker's units in their groups: the orders of their keys, which are present,
// and the search for the best that fits.
#include <algorithm>

#include "packing/together_picker.h"

namespace velm {

void TogetherPicker::measure(std::uint32_t unit) {
  sums_[unit] = unit_sums(table_, tree_, units_.rows_of(unit), unit_,
                          [&](std::size_t row) { return !passed_over_[row]; });
  key_[unit] = unit_key(tree_, roomy_, unit_, per_cluster_, units_.folder[unit], sums_[unit]);
}

void TogetherPicker::build(std::uint64_t unit, std::int64_t per_cluster) {
  unit_ = unit;
  per_cluster_ = per_cluster;
  for (std::uint32_t u = 0; u < units_.size(); ++u) {
    measure(u);
  }
  for (Group& group : groups_) {
    const auto first = order_.begin() + group.begin;
    const auto last = order_.begin() + group.end;
    std::sort(first, last, [&](std::uint32_t a, std::uint32_t b) {
      return key_[a] != key_[b] ? key_[a] > key_[b] : a < b;
    });
    group.present = 0;
  }
  present_below_.assign(tree_.folders.size(), 0);
  for (const std::uint32_t folder : near_folders_) {
    near_at_[folder] = 0;
  }
  near_folders_.clear();
  present_.assign(order_.size());
  for (std::uint32_t at = 0; at < order_.size(); ++at) {
    place_of_[order_[at]] = at;
    order_keys_[at] = key_[order_[at]];
  }
  // The greatest need of a group's units: its greatest key, on a disk that holds none of the
  // folders above them (a folder made anew costs at least what one there grows by) and has
  // room in its root.
  const auto per = static_cast<std::int64_t>(unit);
  for (Group& group : groups_) {
    const std::int64_t above = path_clusters(tree_, roomy_, per_cluster, group.parent,
                                             group.name_entries, group.has_description)
                                   .value_or(0);
    const std::int64_t line_bytes = made_line_bytes(tree_, roomy_, group.parent);
    const std::int64_t fixed = std::min(above, endless_units);
    constexpr std::int64_t most_bytes = endless_key / 2;
    const std::int64_t fixed_bytes = fixed > most_bytes / per ? most_bytes : fixed * per;
    // At most 2^62 + 2^60 + 2^61: no overflow, and far beyond any disk.
    group.bound_key = order_keys_[group.begin] + line_bytes + fixed_bytes;
  }
  by_bound_.resize(groups_.size());
  for (std::uint32_t g = 0; g < groups_.size(); ++g) {
    by_bound_[g] = g;
  }
  std::stable_sort(by_bound_.begin(), by_bound_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return groups_[a].bound_key > groups_[b].bound_key;
  });
  for (std::uint32_t at = 0; at < by_bound_.size(); ++at) {
    groups_[by_bound_[at]].bound_place = at;
  }
  least_.assign(groups_.size());
  for (std::uint32_t u = 0; u < units_.size(); ++u) {
    update(u);
  }
}

void TogetherPicker::refresh_least(std::uint32_t group) {
  const Group& g = groups_[group];
  std::int64_t least = LeastTree::none;
  if (g.present != 0) {
    // The keys fall along the group's places: its last present unit has the least.
    least = order_keys_[present_.find_prev(g.end - 1)];
  }
  least_.set(g.bound_place, least);
}

// Puts the unit where it is asked now: in its group while it waits whole with its folder off
// the disk, among the specials while it waits otherwise, else nowhere.
void TogetherPicker::update(std::uint32_t unit) {
  const bool waits = state_[unit] == UnitState::waiting && left_[unit] != 0 && unit_ != 0;
  const bool grouped = waits && lost_rows_[unit] == 0 && on_disk_[unit] == 0;
  const bool special = waits && !grouped;
  const std::uint32_t at = place_of_[unit];
  if (unit_ != 0 && grouped != present_.test(at)) {
    Group& group = groups_[group_of_[unit]];
    if (grouped) {
      present_.set(at);
      ++group.present;
      ++present_below_[group.parent];
    } else {
      present_.reset(at);
      --group.present;
      --present_below_[group.parent];
    }
    refresh_least(group_of_[unit]);
    refresh_near(group.parent);
  }
  if (special && special_at_[unit] == 0) {
    specials_.push_back(unit);
    special_at_[unit] = static_cast<std::uint32_t>(specials_.size());
  } else if (!special && special_at_[unit] != 0) {
    const std::uint32_t last = specials_.back();
    specials_[special_at_[unit] - 1] = last;
    special_at_[last] = special_at_[unit];
    specials_.pop_back();
    special_at_[unit] = 0;
  }
}

// A folder beside the root whose groups are asked first while it is on the disk and they hold
// units present.
void TogetherPicker::refresh_near(std::uint32_t folder) {
  const bool near = folder != root_folder && rooms_[folder].exists && present_below_[folder] != 0;
  if (near && near_at_[folder] == 0) {
    near_folders_.push_back(folder);
    near_at_[folder] = static_cast<std::uint32_t>(near_folders_.size());
  } else if (!near && near_at_[folder] != 0) {
    const std::uint32_t last = near_folders_.back();
    near_folders_[near_at_[folder] - 1] = last;
    near_at_[last] = near_at_[folder];
    near_folders_.pop_back();
    near_at_[folder] = 0;
  }
}

std::optional<UnitChoice> TogetherPicker::group_best(const Group& group, const Room& room) const {
  // What every unit of the group pays for the folders above its own, and their lines.
  const std::optional<std::int64_t> above = path_clusters(
      tree_, rooms_, per_cluster_, group.parent, group.name_entries, group.has_description);
  if (!above) {
    return std::nullopt;
  }
  const std::int64_t line_bytes = made_line_bytes(tree_, rooms_, group.parent);
  const std::int64_t fixed = *above;
  if (fixed > room.free_clusters) {
    return std::nullopt;
  }
  // need = ceil((key + description bytes + line_bytes) / unit) + fixed <= free.
  const auto per = static_cast<std::int64_t>(room.unit);
  const std::int64_t left = room.free_clusters - fixed;
  const std::int64_t limit =
      left > endless_key / per ? endless_key : left * per - room.description_bytes - line_bytes;
  const auto first = order_keys_.begin() + group.begin;
  const auto last = order_keys_.begin() + group.end;
  const auto fitting = std::partition_point(first, last, [&](std::int64_t k) { return k > limit; });
  const std::size_t at =
      present_.find_next(static_cast<std::size_t>(fitting - order_keys_.begin()));
  if (at >= group.end) {
    return std::nullopt;
  }
  const std::int64_t key = order_keys_[at];
  return UnitChoice{order_[at],
                    units_of(key + room.description_bytes + line_bytes, room.unit) + fixed, key};
}

std::optional<UnitChoice> TogetherPicker::best_unit(const Room& room, std::int64_t at_least) const {
  const auto consider = [](std::optional<UnitChoice>& best,
                           const std::optional<UnitChoice>& choice) {
    if (choice && (!best || better_unit(*choice, *best))) {
      best = choice;
    }
  };
  const auto special = [&](std::uint32_t unit) -> std::optional<UnitChoice> {
    const std::optional<std::int64_t> need =
        unit_need(tree_, rooms_, room, units_.folder[unit], sums_[unit]);
    if (!need || *need > room.free_clusters) {
      return std::nullopt;
    }
    return UnitChoice{unit, *need, key_[unit]};
  };
  // Those whose parent folder (not the root) is on the disk come first.
  std::optional<UnitChoice> near;
  for (const std::uint32_t folder : near_folders_) {
    for (std::uint32_t g = parent_groups_[folder]; g < parent_groups_[folder + 1]; ++g) {
      if (groups_[g].present != 0) {
        consider(near, group_best(groups_[g], room));
      }
    }
  }
  for (const std::uint32_t unit : specials_) {
    const std::uint32_t parent = tree_.folders[units_.folder[unit]].parent;
    if (parent != root_folder && rooms_[parent].exists) {
      consider(near, special(unit));
    }
  }
  if (near) {
    return near;
  }
  std::optional<UnitChoice> best;
  for (const std::uint32_t unit : specials_) {
    consider(best, special(unit));
  }
  // A unit fits only when its key and the disk's description bytes fit in the free units.
  const auto per = static_cast<std::int64_t>(room.unit);
  const std::int64_t fits = room.free_clusters > endless_key / per
                                ? LeastTree::none - 1
                                : room.free_clusters * per - room.description_bytes;
  for (std::size_t at = least_.first_at_most(0, fits); at < by_bound_.size();
       at = least_.first_at_most(at + 1, fits)) {
    const Group& group = groups_[by_bound_[at]];
    const std::int64_t greatest = units_of(group.bound_key + room.description_bytes, room.unit);
    if (greatest < at_least || (best && greatest < best->need)) {
      break;
    }
    consider(best, group_best(group, room));
  }
  return best;
}

}  // namespace velm
