// The pick of the folder picker: a walk down need levels.
//
// The rule's pick is the first fitting row whose own units are at least
// the need of every fitting row after it (a replaced pick is not one, nor
// is a row between two picks). With v the greatest need after position x,
// a row before the last row p of need v can be that row only when its
// units are v, i.e. it costs nothing beyond them; otherwise p is the pick
// when no row after it needs more than its own units, and else the walk
// goes on after p with the greatest need there, which is below v.
#include "packing/need_picker.h"
#include "packing/packing_key.h"

namespace velm {

std::optional<std::size_t> NeedPicker::pick(const Room& room) {
  const auto unit = static_cast<std::int64_t>(room.unit);
  needs_.set_list(room.description_bytes);
  if (needs_.all_fit(room.free_clusters)) {
    return needs_.pick_of_all();
  }
  std::optional<std::int64_t> level = needs_.greatest(room.free_clusters, -1);
  if (!level) {
    return std::nullopt;
  }
  // Every row costs at least this beyond its own units.
  const std::int64_t least_overhead = needs_.least_term().value_or(0) +
                                      room.description_bytes / unit +
                                      (room.description_bytes % unit != 0 ? 1 : 0);
  const std::vector<std::int64_t>& size =
      room.unit == small_unit ? table_.sector_units : table_.kb_units;
  std::int64_t after = -1;
  for (;;) {
    std::int64_t need = *level;
    if (least_overhead == 0) {
      if (const std::optional<std::size_t> bare = needs_.first_bare(need, after)) {
        return bare;
      }
    }
    NeedTree::Level last = *needs_.last_of(need, need, after);
    for (;;) {
      const std::int64_t own = size[last.row];
      if (own >= need - 1) {
        return last.row;  // nothing after it needs more than need - 1
      }
      // A later row within least_overhead of its need needs more than its
      // own units, and so do the rows between that need more than that
      // row: the walk goes on from the last such row.
      if (least_overhead >= 2) {
        const std::optional<NeedTree::Level> further = needs_.last_of(
            need - least_overhead + 1, need - 1, static_cast<std::int64_t>(last.row));
        if (further) {
          last = *further;
          need = further->need;
          continue;
        }
      }
      break;
    }
    level = needs_.greatest(need - 1, static_cast<std::int64_t>(last.row));
    if (!level || *level <= size[last.row]) {
      return last.row;
    }
    after = static_cast<std::int64_t>(last.row);
  }
}

}  // namespace velm
