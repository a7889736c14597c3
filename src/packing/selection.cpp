#include "packing/selection.h"

#include <vector>

namespace velm {

std::optional<std::size_t> select_next_file(const FileTable& table, const Room& room,
                                            const std::vector<bool>& passed_over) {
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
    const std::int64_t t = room.description_bytes + table.descriptions[row].description_length;
    const auto extra =
        static_cast<std::int64_t>(round_up(static_cast<std::uint64_t>(t), room.unit));
    const std::int64_t need = size[row] + extra;
    if (need > room.free_clusters || need <= best) {
      continue;
    }
    pick = row;
    best = size[row];
  }
  return pick;
}

}  // namespace velm
