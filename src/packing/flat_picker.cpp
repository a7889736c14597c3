/*
 * Answers picks from an index ordered for one unit size instead of scanning the table. The index
 * is built at the first pick and again when the unit changes; in between, rows are only switched
 * in and out of it. A state per row decides this: placing ends a row, passing over hides it until
 * start_disk. A pick changes no row's state, so without place or pass_over the same room gets the
 * same row again.
 */
#include "packing/flat_picker.h"

#include <stdexcept>

#include "packing/packing_key.h"

namespace velm {

FlatPicker::FlatPicker(FileTable& table) : table_(table) {
  if (table.rows() > PickIndex::max_rows) {
    throw std::length_error("too many rows for a picker");
  }
  // Rows that were not found stay gone and so never reach the index.
  state_.assign(table.rows(), RowState::gone);
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (table.is_waiting(row)) {
      state_[row] = RowState::waiting;
    }
  }
}

void FlatPicker::index_for(std::uint64_t unit) {
  if (unit == indexed_unit_) {
    return;
  }
  const std::vector<std::int64_t>& size =
      unit == small_unit ? table_.sector_units : table_.kb_units;
  const auto bytes = static_cast<std::int64_t>(unit);
  std::size_t row = 0;
  // Passed-over rows are fed in too, as table_.waiting counts them, and are hidden after the
  // build. That lets start_disk switch them back on without a new build.
  index_.build(size, static_cast<std::size_t>(table_.waiting), bytes,
               [&]() -> std::optional<IndexedRow> {
                 while (row < state_.size() && state_[row] == RowState::gone) {
                   ++row;
                 }
                 if (row == state_.size()) {
                   return std::nullopt;
                 }
                 const std::size_t r = row++;
                 return IndexedRow{
                     .row = r,
                     .key = packing_key(size[r], table_.descriptions[r].description_length, bytes)};
               });
  indexed_unit_ = unit;
  for (const std::uint32_t passed : passed_over_) {
    // A row placed after it was passed over is still listed, but was not built into the index.
    if (state_[passed] == RowState::passed_over) {
      index_.set_present(passed, false);
    }
  }
}

std::optional<std::size_t> FlatPicker::next(const Room& room) {
  if (table_.waiting == 0) {
    return std::nullopt;
  }
  index_for(room.unit);
  return index_.pick(room.free_clusters, room.description_bytes);
}

void FlatPicker::place(std::size_t row) {
  // Protects the waiting count, which place_row lowers without a check.
  if (state_[row] == RowState::gone) {
    return;
  }
  if (state_[row] == RowState::waiting && indexed_unit_ != 0) {
    index_.set_present(row, false);
  }
  // A passed-over row is out of the index already, and start_disk skips it
  // once it is gone.
  state_[row] = RowState::gone;
  place_row(table_, row);
}

void FlatPicker::pass_over(std::size_t row) {
  // Only waiting rows get past here, so the list holds no row twice.
  if (state_[row] != RowState::waiting) {
    return;
  }
  // Before the first index the row is only listed; index_for hides it once the index is built.
  if (indexed_unit_ != 0) {
    index_.set_present(row, false);
  }
  state_[row] = RowState::passed_over;
  passed_over_.push_back(static_cast<std::uint32_t>(row));
}

void FlatPicker::start_disk() {
  for (const std::uint32_t row : passed_over_) {
    if (state_[row] != RowState::passed_over) {
      continue;
    }
    state_[row] = RowState::waiting;
    if (indexed_unit_ != 0) {
      index_.set_present(row, true);
    }
  }
  passed_over_.clear();
}

std::size_t FlatPicker::memory_bytes() const {
  return sizeof(*this) + state_.capacity() * sizeof(RowState) +
         passed_over_.capacity() * sizeof(std::uint32_t) + index_.memory_bytes();
}

}  // namespace velm
