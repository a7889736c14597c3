// The packing rule: which waiting file goes onto the disk in the drive next,
// as one plain pass over the rows. The disk loop asks FlatPicker, whose
// index gives the same row without the pass; this pass is the reference it
// is checked against by the tests, the fuzz targets and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "packing/file_table.h"
#include "packing/room.h"

namespace velm {

// One pass over the waiting rows. A file fits when its own units plus the
// whole projected size of this disk's description list (its own entry
// included), in units, is at most free_clusters; the first fitting file is
// picked, and a later one replaces the pick when that cost exceeds the
// pick's own units. nullopt when nothing fits. The rows marked in
// `passed_over` are left out (rows beyond its end are not passed over).
std::optional<std::size_t> select_next_file(const FileTable& table, const Room& room,
                                            const std::vector<bool>& passed_over = {});

// The same pass with one more term in each row's need: `term(row)` gives
// it as a std::optional<std::int64_t>, nullopt when the row cannot go onto
// this disk at all.
template <typename Term>
std::optional<std::size_t> select_next_file_with(const FileTable& table, const Room& room,
                                                 const std::vector<bool>& passed_over, Term term) {
  const std::vector<std::int64_t>& size =
      room.unit == small_unit ? table.sector_units : table.kb_units;
  // best holds the pick's own units while candidates are compared by need:
  // that is the rule, overhead and all.
  std::int64_t best = -1;
  std::optional<std::size_t> pick;
  for (std::size_t row = 0; row < size.size(); ++row) {
    if (size[row] < 0 || (row < passed_over.size() && passed_over[row])) {
      continue;
    }
    const std::optional<std::int64_t> more = term(row);
    if (!more) {
      continue;
    }
    const std::int64_t t = room.description_bytes + table.descriptions[row].description_length;
    const auto extra =
        static_cast<std::int64_t>(round_up(static_cast<std::uint64_t>(t), room.unit));
    const std::int64_t need = size[row] + extra + *more;
    if (need > room.free_clusters || need <= best) {
      continue;
    }
    pick = row;
    best = size[row];
  }
  return pick;
}

}  // namespace velm
