#include "packing/spine_picker.h"

#include <algorithm>

#include "packing/packing_key.h"
#include "packing/plan_rows.h"

namespace velm {

SpinePicker::SpinePicker(FileTable& table, const FolderTree& tree, std::size_t least_rows_below_top)
    : table_(table), tree_(tree), least_rows_below_top_(least_rows_below_top) {
  check_plan_input(table, tree, max_rows);
  const std::size_t folders = tree.folders.size();
  applied_ = blank_disk(folders, 0, FolderRoom{}.entries_per_cluster);
  told_.resize(folders);
  state_ = initial_row_states(table);
  listed_ = listed_rows(table, tree);
  lay_out_tree();
  find_spines();
  anchor_there_.assign(folders, 0);
  dropped_next_.assign(table.rows(), not_listed);
  dropped_head_.assign(folders, list_end);
  row_slot_.assign(table.rows(), no_slot);
}

void SpinePicker::lay_out_tree() {
  const std::size_t folders = tree_.folders.size();
  top_.assign(folders, root_folder);
  subtree_size_.assign(folders, 1);
  for (std::size_t f = 1; f < folders; ++f) {
    const std::uint32_t parent = tree_.folders[f].parent;
    top_[f] = parent == root_folder ? static_cast<std::uint32_t>(f) : top_[parent];
  }
  for (std::size_t f = folders; f-- > 1;) {
    subtree_size_[tree_.folders[f].parent] += subtree_size_[f];
  }
  // Each folder's subtree is one run of places: the children's runs one
  // after another behind their parent's place.
  preorder_.assign(folders, 0);
  std::vector<std::uint32_t> next_place(folders, 1);
  for (std::size_t f = 1; f < folders; ++f) {
    const std::uint32_t parent = tree_.folders[f].parent;
    preorder_[f] = next_place[parent];
    next_place[parent] += subtree_size_[f];
    next_place[f] = preorder_[f] + 1;
  }
  const std::size_t rows = tree_.row_folder.size();
  folder_rows_.assign(folders + 1, 0);
  for (const std::uint32_t folder : tree_.row_folder) {
    ++folder_rows_[preorder_[folder] + 1];
  }
  for (std::size_t p = 0; p < folders; ++p) {
    folder_rows_[p + 1] += folder_rows_[p];
  }
  rows_by_folder_.assign(rows, 0);
  live_rows_begin_.assign(folder_rows_.begin(), folder_rows_.end() - 1);
  for (std::size_t row = 0; row < rows; ++row) {
    rows_by_folder_[live_rows_begin_[preorder_[tree_.row_folder[row]]]++] =
        static_cast<std::uint32_t>(row);
  }
  live_rows_begin_.assign(folder_rows_.begin(), folder_rows_.end() - 1);

  // The classes of what each folder holds: what its room is asked for.
  std::vector<std::pair<std::uint32_t, Class>> held;
  held.reserve(folders + rows);
  for (std::size_t f = 1; f < folders; ++f) {
    held.push_back({tree_.folders[f].parent,
                    {tree_.folders[f].name_entries, tree_.folders[f].has_description}});
  }
  for (std::size_t row = 0; row < rows; ++row) {
    const std::uint32_t entries = tree_.row_name_entries[row];
    held.push_back({tree_.row_folder[row],
                    {entries, entries > 0 && table_.descriptions[row].description_length > 0}});
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  class_begin_.assign(folders + 1, 0);
  classes_.clear();
  for (const auto& [folder, c] : held) {
    ++class_begin_[folder + 1];
    classes_.push_back(c);
  }
  classes_.shrink_to_fit();
  for (std::size_t f = 0; f < folders; ++f) {
    class_begin_[f + 1] += class_begin_[f];
  }
}

void SpinePicker::build(std::uint64_t unit, std::int64_t per_cluster) {
  unit_ = unit;
  per_cluster_ = per_cluster;
  const auto bytes = static_cast<std::int64_t>(unit);
  const std::size_t folders = tree_.folders.size();
  chain_clusters_.assign(folders, 0);
  for (std::size_t f = 1; f < folders; ++f) {
    const TreeFolder& folder = tree_.folders[f];
    chain_clusters_[f] = line_clusters(folder, per_cluster);
    if (folder.parent != root_folder) {
      chain_clusters_[f] +=
          chain_clusters_[folder.parent] +
          new_folder_clusters(folder.name_entries + (folder.has_description ? 1 : 0), per_cluster);
    }
  }

  // The segments of the chain order: one per class of the path's first
  // component for the rows outside the spines, then the spines' own.
  const std::size_t rows = table_.rows();
  const auto first_class = [&](std::size_t row) -> Class {
    const std::uint32_t folder = tree_.row_folder[row];
    if (folder == root_folder) {
      return {tree_.row_name_entries[row], listed_[row]};
    }
    const TreeFolder& top = tree_.folders[top_[folder]];
    return {top.name_entries, top.has_description};
  };
  const auto in_spine = [&](std::size_t row) { return row_spine_[tree_.row_folder[row]] != 0; };
  std::vector<Class> shared;
  for (std::size_t row = 0; row < rows; ++row) {
    if (state_[row] != RowState::gone && !in_spine(row)) {
      shared.push_back(first_class(row));
    }
  }
  std::sort(shared.begin(), shared.end());
  shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
  segment_classes_.assign(shared.begin(), shared.end());
  top_segments_ = segment_classes_.size();
  build_spines();

  const std::vector<std::int64_t>& size =
      unit == small_unit ? table_.sector_units : table_.kb_units;
  std::vector<OrderedRow> chained;
  std::vector<OrderedRow> plain;
  chained.reserve(static_cast<std::size_t>(table_.waiting));
  plain.reserve(static_cast<std::size_t>(table_.waiting));
  for (std::size_t row = 0; row < rows; ++row) {
    if (state_[row] == RowState::gone) {
      continue;
    }
    const std::int64_t entry = table_.descriptions[row].description_length;
    const PackingKey key = packing_key(size[row], entry, bytes);
    const std::uint32_t folder = tree_.row_folder[row];
    std::int64_t chain = 0;
    std::size_t segment = 0;
    if (in_spine(row)) {
      chain = below_spine_clusters(row);
      segment = spine_segment(row);
    } else {
      if (folder != root_folder) {
        const std::uint32_t own = tree_.row_name_entries[row];
        chain = chain_clusters_[folder] +
                new_folder_clusters(own + (listed_[row] ? 1 : 0), per_cluster);
      }
      const auto first = segment_classes_.begin();
      segment = static_cast<std::size_t>(
          std::lower_bound(first, first + static_cast<std::ptrdiff_t>(top_segments_),
                           first_class(row)) -
          first);
    }
    const PackingKey chained_key = key.units > max_count - chain
                                       ? PackingKey{max_count, bytes}
                                       : PackingKey{key.units + chain, key.remainder};
    const auto r = static_cast<std::uint32_t>(row);
    chained.push_back({.segment = static_cast<std::uint32_t>(segment),
                       .row = r,
                       .key = chained_key,
                       .bare = chain == 0 && entry == 0});
    plain.push_back({.segment = 0, .row = r, .key = key, .bare = entry == 0});
  }
  chain_order_.build(std::move(chained), segment_classes_.size(), rows);
  plain_order_.build(std::move(plain), 1, rows);
  chain_bits_.assign(chain_order_.rows());
  segment_rows_.assign(segment_classes_.size(), 0);
  slots_.clear();
  slot_term_.clear();
  std::fill(row_slot_.begin(), row_slot_.end(), no_slot);
  std::fill(dropped_next_.begin(), dropped_next_.end(), not_listed);
  std::fill(dropped_head_.begin(), dropped_head_.end(), list_end);
  for (std::size_t row = 0; row < rows; ++row) {
    if (state_[row] != RowState::waiting) {
      continue;
    }
    if (anchor_on_disk(row)) {
      const std::uint32_t anchor = anchor_[tree_.row_folder[row]];
      dropped_next_[row] = dropped_head_[anchor];
      dropped_head_[anchor] = static_cast<std::uint32_t>(row);
      set_slot(row, folders_term(row));
    } else {
      lazy_insert(chain_order_.rank_of(row));
    }
  }
}

std::optional<std::int64_t> SpinePicker::folders_term(std::size_t row) const {
  return path_clusters(tree_, applied_, per_cluster_, tree_.row_folder[row],
                       tree_.row_name_entries[row], listed_[row]);
}

bool SpinePicker::anchor_on_disk(std::size_t row) const {
  return anchor_there_[anchor_[tree_.row_folder[row]]] != 0;
}

std::optional<std::size_t> SpinePicker::next(const Room& room) {
  check_plan_unit(room);
  if (table_.waiting == 0) {
    return std::nullopt;
  }
  const std::int64_t per_cluster = folder(root_folder).entries_per_cluster;
  if (room.unit != unit_ || per_cluster != per_cluster_) {
    for (const auto& [f, told] : told_.all()) {
      apply_room(f, told);
    }
    told_.forget();
    build(room.unit, per_cluster);
  } else {
    apply_told();
  }
  return pick(room);
}

std::size_t SpinePicker::memory_bytes() const {
  std::size_t bytes = sizeof(*this) + chain_order_.memory_bytes() + chain_bits_.memory_bytes() +
                      plain_order_.memory_bytes();
  for (const RankBits& slot : slots_) {
    bytes += slot.memory_bytes() + sizeof(RankBits);
  }
  const auto vector_bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  bytes +=
      told_.memory_bytes() + vector_bytes(applied_) + vector_bytes(top_) + vector_bytes(anchor_) +
      vector_bytes(anchor_there_) + vector_bytes(spines_) + vector_bytes(spine_folders_) +
      vector_bytes(row_spine_) + vector_bytes(folder_spines_begin_) + vector_bytes(folder_spines_) +
      vector_bytes(spine_making_) + vector_bytes(lowest_places_) + vector_bytes(changed_) +
      vector_bytes(holding_) + vector_bytes(segment_rows_) + vector_bytes(preorder_) +
      vector_bytes(subtree_size_) + vector_bytes(rows_by_folder_) + vector_bytes(folder_rows_) +
      vector_bytes(live_rows_begin_) + vector_bytes(class_begin_) + vector_bytes(classes_) +
      vector_bytes(segment_classes_) + vector_bytes(chain_clusters_) + vector_bytes(dropped_next_) +
      vector_bytes(dropped_head_) + vector_bytes(slot_term_) + vector_bytes(row_slot_) +
      vector_bytes(state_) + listed_.capacity() / 8 + vector_bytes(passed_over_) +
      vector_bytes(sources_);
  return bytes;
}

}  // namespace velm
