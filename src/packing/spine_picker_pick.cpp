// The pick of the folder picker: a walk down need levels.
//
// The rule's pick is the first fitting row whose own units are at least
// the need of every fitting row after it (a replaced pick is not one, nor
// is a row between two picks). With v the greatest need after position x,
// a row before the last row p of need v can be that row only when its
// units are v, i.e. it costs nothing beyond them; otherwise p is the pick
// when no row after it needs more than its own units, and else the walk
// goes on after p with the greatest need there, which is below v.
//
// Each source keeps the greatest need it was last found to hold after the
// walk's place; as the place moves on and the needs fall, a source whose
// bound lies below the level walked is not asked.
#include <algorithm>

#include "packing/packing_key.h"
#include "packing/spine_picker.h"

namespace velm {

void SpinePicker::collect_sources() {
  sources_.clear();
  const FolderRoom& root = applied_[root_folder];
  for (std::size_t s = 0; s < top_segments_; ++s) {
    if (segment_rows_[s] == 0) {
      continue;
    }
    const auto [entries, listed] = segment_classes_[s];
    const std::optional<std::int64_t> term =
        growth_clusters(root, entries + (listed && !root.has_list ? 1 : 0));
    if (term) {
      sources_.push_back({&chain_order_, s, &chain_bits_, *term, true});
    }
  }
  collect_spine_sources();
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    if (!slots_[s].empty()) {
      sources_.push_back({&plain_order_, 0, &slots_[s], slot_term_[s], false});
    }
  }
}

// Whether the row met in the chain order belongs there; if not, it leaves
// it until its anchor leaves the disk (or, passed over, until the next
// disk).
bool SpinePicker::live_chain_row(std::size_t rank, std::size_t row) {
  if (state_[row] == RowState::waiting && !anchor_on_disk(row)) {
    return true;
  }
  lazy_erase(rank);
  if (state_[row] == RowState::waiting && dropped_next_[row] == not_listed) {
    const std::uint32_t anchor = anchor_[tree_.row_folder[row]];
    dropped_next_[row] = dropped_head_[anchor];
    dropped_head_[anchor] = static_cast<std::uint32_t>(row);
  }
  return false;
}

// One past the last rank of the source's segment whose need is at most
// `need` (>= -1).
std::size_t SpinePicker::end_for(Source& source, std::int64_t need, const Room& room) {
  for (std::size_t i = 0; i < source.known_need.size(); ++i) {
    if (source.known_need[i] == need) {
      return source.known_end[i];
    }
  }
  const std::size_t end = source.order->end_at_most(
      source.segment,
      key_bound(need - source.term, room.description_bytes, static_cast<std::int64_t>(room.unit)));
  source.known_need[1] = source.known_need[0];
  source.known_end[1] = source.known_end[0];
  source.known_need[0] = need;
  source.known_end[0] = end;
  return end;
}

std::optional<SpinePicker::Level> SpinePicker::greatest(Source& source, std::int64_t need_at_most,
                                                        std::int64_t after, const Room& room) {
  const auto unit = static_cast<std::int64_t>(room.unit);
  const std::size_t first = source.order->segment(source.segment).first;
  std::size_t end = end_for(source, need_at_most, room);
  for (;;) {
    const std::optional<std::size_t> rank = source.bits->highest(first, end, after);
    if (!rank) {
      return std::nullopt;
    }
    const std::size_t row = source.order->row_at(*rank);
    if (source.chains && !live_chain_row(*rank, row)) {
      end = *rank;
      continue;
    }
    const PackingKey key = source.order->key_at(*rank);
    return Level{source.term + key.units + list_units(key, room.description_bytes, unit), row};
  }
}

// The greatest row whose need lies in [low, high], and that need; -1 for none.
SpinePicker::Level SpinePicker::last_of(Source& source, std::int64_t low, std::int64_t high,
                                        const Room& room) {
  const auto unit = static_cast<std::int64_t>(room.unit);
  const std::int64_t d = room.description_bytes;
  const std::size_t first = end_for(source, low - 1, room);
  const std::size_t end = end_for(source, high, room);
  for (;;) {
    const std::int64_t row = source.bits->max_row(first, end);
    if (row < 0) {
      return {-1, 0};
    }
    const auto r = static_cast<std::size_t>(row);
    const std::size_t rank = source.order->rank_of(r);
    if (!source.chains || live_chain_row(rank, r)) {
      const PackingKey key = source.order->key_at(rank);
      return {source.term + key.units + list_units(key, d, unit), r};
    }
  }
}

std::optional<std::size_t> SpinePicker::first_bare(const Source& source, std::int64_t need,
                                                   std::int64_t after) {
  if (source.term != 0 || !source.order->has_bare(source.segment)) {
    return std::nullopt;
  }
  auto [first, end] = source.order->bare_ranks(source.segment, need);
  const auto rows = source.order->rows();
  // The bare ranks of one key go in row order.
  first = static_cast<std::size_t>(
      std::upper_bound(rows.begin() + static_cast<std::ptrdiff_t>(first),
                       rows.begin() + static_cast<std::ptrdiff_t>(end), after,
                       [](std::int64_t a, std::uint32_t row) { return a < row; }) -
      rows.begin());
  for (;;) {
    const std::optional<std::size_t> rank = source.bits->lowest(first, end);
    if (!rank) {
      return std::nullopt;
    }
    const std::size_t row = source.order->row_at(*rank);
    if (!source.chains || live_chain_row(*rank, row)) {
      return row;
    }
    first = *rank + 1;
  }
}

std::optional<std::size_t> SpinePicker::pick(const Room& room) {
  collect_sources();
  const auto greatest_of_all = [&](std::int64_t need_at_most,
                                   std::int64_t after) -> std::optional<Level> {
    std::optional<Level> best;
    const auto ask = [&](Source& source) {
      const std::optional<Level> level = greatest(source, need_at_most, after, room);
      source.bound = level ? level->need : -1;
      if (level && (!best || level->need > best->need)) {
        best = level;
      }
    };
    // The source that may hold the most first, then those that may beat it.
    const auto most =
        std::max_element(sources_.begin(), sources_.end(),
                         [](const Source& a, const Source& b) { return a.bound < b.bound; });
    if (most == sources_.end()) {
      return best;
    }
    ask(*most);
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
      if (it != most && it->bound > (best ? best->need : -1)) {
        ask(*it);
      }
    }
    return best;
  };
  const auto last_of_all = [&](std::int64_t low, std::int64_t high) {
    Level last{-1, 0};
    for (Source& source : sources_) {
      if (source.bound < low) {
        continue;
      }
      const Level level = last_of(source, low, high, room);
      if (level.need >= 0 && (last.need < 0 || level.row > last.row)) {
        last = level;
      }
    }
    return last;
  };
  std::optional<Level> level = greatest_of_all(room.free_clusters, -1);
  if (!level) {
    return std::nullopt;
  }
  // Every row costs at least this beyond its own units.
  std::int64_t least_overhead = max_count;
  for (const Source& source : sources_) {
    least_overhead = std::min(least_overhead, source.term);
  }
  const auto unit = static_cast<std::int64_t>(room.unit);
  least_overhead += room.description_bytes / unit + (room.description_bytes % unit != 0 ? 1 : 0);
  const std::vector<std::int64_t>& size =
      room.unit == small_unit ? table_.sector_units : table_.kb_units;
  std::int64_t after = -1;
  for (;;) {
    std::int64_t need = level->need;
    if (least_overhead == 0) {
      std::optional<std::size_t> bare;
      for (const Source& source : sources_) {
        if (source.bound < need) {
          continue;
        }
        const std::optional<std::size_t> row = first_bare(source, need, after);
        if (row && (!bare || *row < *bare)) {
          bare = row;
        }
      }
      if (bare) {
        return bare;
      }
    }
    Level last = last_of_all(need, need);
    for (;;) {
      const std::int64_t own = size[last.row];
      if (own >= need - 1) {
        return last.row;  // nothing after it needs more than need - 1
      }
      // A later row within least_overhead of its need needs more than its
      // own units, and so do the rows between that need more than that
      // row: the walk goes on from the last such row.
      if (least_overhead >= 2) {
        const Level further = last_of_all(need - least_overhead + 1, need - 1);
        if (further.need >= 0 && further.row > last.row) {
          last = further;
          need = further.need;
          continue;
        }
      }
      break;
    }
    level = greatest_of_all(need - 1, static_cast<std::int64_t>(last.row));
    if (!level || level->need <= size[last.row]) {
      return last.row;
    }
    after = static_cast<std::int64_t>(last.row);
  }
}

}  // namespace velm
