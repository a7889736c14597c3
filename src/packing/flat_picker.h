// The packing rule over a whole run: the disk loop asks it for the next row
// instead of passing over the table for every pick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "packing/file_table.h"
#include "packing/pick_index.h"
#include "packing/selection.h"

namespace velm {

// Over the waiting rows of a table whose sizes and entries no longer
// change except through place(). next() returns exactly the row
// select_next_file would, leaving out the rows passed over on this disk.
// Worst cases: next(), place(), pass_over() and the return of each
// passed-over row at start_disk() O(log^2 n); waiting() O(1). Besides, the
// first pick, and the first of a disk whose unit is not the last disk's,
// order the rows by key, O(n log n), and the first pick that needs the
// index's slack values makes them all, O(n).
class FlatPicker {
 public:
  // Throws std::length_error beyond PickIndex::max_rows rows, and
  // std::bad_alloc when memory is short (here or at a pick).
  explicit FlatPicker(FileTable& table);

  // The row the rule picks next for `room` (unit from 1 to 2^31 bytes,
  // description_bytes >= 0), or nullopt when no waiting row fits.
  std::optional<std::size_t> next(const Room& room);

  // The row went onto the disk: it is placed for good (place_row on the
  // table). A row that is not waiting is left as it is.
  void place(std::size_t row);

  // The row is not for this disk: next() leaves it out until start_disk().
  // A row that is not waiting is left as it is.
  void pass_over(std::size_t row);

  // A new disk: the rows passed over come back.
  void start_disk();

  // Rows found and not yet placed, passed over or not: the table's count.
  std::int64_t waiting() const { return table_.waiting; }

  // The bytes the plan holds beside the table.
  std::size_t memory_bytes() const;

 private:
  enum class RowState : std::uint8_t { gone, waiting, passed_over };

  void index_for(std::uint64_t unit);

  FileTable& table_;
  std::vector<RowState> state_;
  std::vector<std::uint32_t> passed_over_;  // on this disk, in the order they were
  std::uint64_t indexed_unit_ = 0;          // 0: no index yet
  PickIndex index_;
};

}  // namespace velm
