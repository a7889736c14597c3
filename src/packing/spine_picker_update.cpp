// The folder picker's updates: the rooms told and applied, rows that move
// between slots, rows placed, passed over and back.
#include <algorithm>
#include <stdexcept>

#include "packing/spine_picker.h"

namespace velm {

namespace {

constexpr std::size_t max_slots = 0xFFFF;

}  // namespace

FolderRoom SpinePicker::folder(std::size_t folder) const {
  const FolderRoom* told = told_.room(folder);
  return told != nullptr ? *told : applied_[folder];
}

void SpinePicker::set_folder(std::size_t folder, const FolderRoom& room) {
  if (folder != root_folder && this->folder(folder).exists != room.exists) {
    folders_on_disk_ += room.exists ? 1 : std::size_t(-1);
  }
  told_.tell(folder, room);
}

bool SpinePicker::term_changed(std::uint32_t folder, const FolderRoom& before,
                               const FolderRoom& after) const {
  for (std::size_t c = class_begin_[folder]; c < class_begin_[folder + 1]; ++c) {
    const auto [entries, listed] = classes_[c];
    if (growth_clusters(before, entries + (listed && !before.has_list ? 1 : 0)) !=
        growth_clusters(after, entries + (listed && !after.has_list ? 1 : 0))) {
      return true;
    }
  }
  return false;
}

void SpinePicker::apply_room(std::uint32_t folder, const FolderRoom& room) {
  applied_[folder] = room;
  anchor_there_[folder] = folder != root_folder && anchor_[folder] == folder && room.exists;
}

void SpinePicker::apply_told() {
  if (told_.empty()) {
    return;
  }
  if (folders_on_disk_ == 0) {
    // A disk with nothing but its root, as every new disk starts: every row
    // is in the chain order again, and the sets empty at once.
    for (const auto& [f, room] : told_.all()) {
      if (f != root_folder && applied_[f].exists && anchor_[f] == f) {
        restore_dropped(f);
      }
      apply_room(f, room);
    }
    for (RankBits& slot : slots_) {
      slot.clear();
    }
    for (Spine& spine : spines_) {
      spine.on_disk = 0;
    }
    told_.forget();
    return;
  }
  std::vector<std::uint32_t>& changed = changed_;
  changed.clear();
  for (const auto& [f, room] : told_.all()) {
    const FolderRoom before = applied_[f];
    apply_room(f, room);
    if (f == root_folder) {
      continue;  // its room moves whole segments, read at each pick
    }
    const FolderRoom& after = applied_[f];
    if (before.exists != after.exists) {
      // A spine's folders on a disk are those from its top folder down.
      for (std::size_t i = folder_spines_begin_[f]; i < folder_spines_begin_[f + 1]; ++i) {
        spines_[folder_spines_[i]].on_disk += after.exists ? 1 : std::uint32_t(-1);
      }
    }
    if (anchor_[f] == root_folder) {
      // A spine's lowest folder: its room moves its spine's segments, read
      // at each pick; the rows below it move with the folders below it.
      continue;
    }
    if (before.exists != after.exists) {
      if (anchor_[f] == f && !after.exists) {
        restore_dropped(f);
      }
      changed.push_back(f);
    } else if (after.exists && term_changed(f, before, after)) {
      changed.push_back(f);
    }
  }
  told_.forget();
  std::sort(changed.begin(), changed.end(),
            [&](std::uint32_t a, std::uint32_t b) { return preorder_[a] < preorder_[b]; });
  // The folders refreshed that hold the next one: a folder is in the region
  // of one of them when it goes with the same spine.
  std::vector<std::uint32_t>& holding = holding_;
  holding.clear();
  for (const std::uint32_t f : changed) {
    while (!holding.empty() &&
           preorder_[holding.back()] + subtree_size_[holding.back()] <= preorder_[f]) {
      holding.pop_back();
    }
    if (std::none_of(holding.begin(), holding.end(),
                     [&](std::uint32_t h) { return row_spine_[h] == row_spine_[f]; })) {
      refresh_region(f);
      holding.push_back(f);
    }
  }
}

// The rows below the folder, but those below a spine's lowest folder
// further down (they go with another anchor), to the slots of their terms
// now.
void SpinePicker::refresh_region(std::uint32_t folder) {
  const bool anchor_there = applied_[anchor_[folder]].exists;
  // Rows of one folder and class share their term: the last one is kept.
  Class last_class{0, false};
  std::uint16_t slot = no_slot;
  const std::uint32_t places_end = preorder_[folder] + subtree_size_[folder];
  auto lowest = std::upper_bound(lowest_places_.begin(), lowest_places_.end(),
                                 std::pair{preorder_[folder], places_end});
  for (std::uint32_t place = preorder_[folder]; place < places_end; ++place) {
    if (lowest != lowest_places_.end() && lowest->first == place) {
      place = lowest->second - 1;
      // Past the lowest folders inside it.
      while (lowest != lowest_places_.end() && lowest->first <= place) {
        ++lowest;
      }
      continue;
    }
    // Placed rows leave the folder's run on the way; from the last row
    // down, as a set's tree stops growing at a node that holds a later row.
    const std::uint32_t end = folder_rows_[place + 1];
    std::uint32_t kept = end;
    bool known = false;
    for (std::uint32_t i = end; i-- > live_rows_begin_[place];) {
      const std::uint32_t row = rows_by_folder_[i];
      if (state_[row] == RowState::gone) {
        continue;
      }
      rows_by_folder_[--kept] = row;
      if (state_[row] != RowState::waiting) {
        continue;
      }
      if (!anchor_there) {
        move_to_slot(row, no_slot);
        continue;
      }
      const Class c{tree_.row_name_entries[row], listed_[row]};
      if (!known || c != last_class) {
        last_class = c;
        known = true;
        const std::optional<std::int64_t> term = folders_term(row);
        slot = term ? slot_for(*term) : no_slot;
      }
      move_to_slot(row, slot);
    }
    live_rows_begin_[place] = kept;
  }
}

void SpinePicker::restore_dropped(std::uint32_t anchor) {
  for (std::uint32_t row = dropped_head_[anchor]; row != list_end;) {
    const std::uint32_t next = dropped_next_[row];
    dropped_next_[row] = not_listed;
    if (state_[row] == RowState::waiting) {
      lazy_insert(chain_order_.rank_of(row));
    }
    row = next;
  }
  dropped_head_[anchor] = list_end;
}

std::uint16_t SpinePicker::slot_for(std::int64_t term) {
  if (last_slot_ < slot_term_.size() && slot_term_[last_slot_] == term) {
    return last_slot_;
  }
  for (std::size_t s = 0; s < slot_term_.size(); ++s) {
    if (slot_term_[s] == term) {
      last_slot_ = static_cast<std::uint16_t>(s);
      return last_slot_;
    }
  }
  if (slot_term_.size() == max_slots) {
    throw std::length_error("too many folders terms at once");
  }
  slot_term_.push_back(term);
  slots_.emplace_back().assign(plain_order_.rows());
  return static_cast<std::uint16_t>(slot_term_.size() - 1);
}

void SpinePicker::set_slot(std::size_t row, std::optional<std::int64_t> term) {
  move_to_slot(row, term ? slot_for(*term) : no_slot);
}

void SpinePicker::move_to_slot(std::size_t row, std::uint16_t slot) {
  const std::size_t rank = plain_order_.rank_of(row);
  const std::uint16_t old = row_slot_[row];
  // A slot cleared whole may still be named here: erase leaves it as it is.
  if (old != no_slot && old != slot) {
    slots_[old].erase(rank);
  }
  if (slot != no_slot) {
    slots_[slot].insert(rank);
  }
  row_slot_[row] = slot;
}

void SpinePicker::take_out(std::size_t row) {
  if (unit_ == 0) {
    return;
  }
  if (anchor_on_disk(row)) {
    // The chain order may still hold it: it is dropped when met.
    if (row_slot_[row] != no_slot) {
      slots_[row_slot_[row]].erase(plain_order_.rank_of(row));
    }
  } else {
    lazy_erase(chain_order_.rank_of(row));
  }
}

void SpinePicker::put_back(std::size_t row) {
  if (unit_ == 0) {
    return;
  }
  // Rows whose anchor is on the disk may be in the chain order too; this
  // one must be when its anchor leaves the disk.
  lazy_insert(chain_order_.rank_of(row));
  if (anchor_on_disk(row)) {
    set_slot(row, folders_term(row));
  }
}

void SpinePicker::place(std::size_t row) {
  if (state_[row] == RowState::gone) {
    return;
  }
  if (state_[row] == RowState::waiting) {
    take_out(row);
  }
  state_[row] = RowState::gone;
  place_row(table_, row);
}

void SpinePicker::pass_over(std::size_t row) {
  if (state_[row] != RowState::waiting) {
    return;
  }
  take_out(row);
  state_[row] = RowState::passed_over;
  passed_over_.push_back(static_cast<std::uint32_t>(row));
}

void SpinePicker::start_disk() {
  for (const std::uint32_t row : passed_over_) {
    if (state_[row] != RowState::passed_over) {
      continue;
    }
    state_[row] = RowState::waiting;
    put_back(row);
  }
  passed_over_.clear();
}

}  // namespace velm
