#include "packing/pick_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <utility>

namespace velm {

namespace {

constexpr std::int64_t no_slack = std::numeric_limits<std::int64_t>::min();
constexpr int row_bits = 32;
constexpr std::uint64_t row_mask = (std::uint64_t{1} << row_bits) - 1;

// Node of the ranks first..last: leaves at even ids, an inner node at the
// odd id after its split point, 2n - 1 ids in all.
constexpr std::size_t node_id(std::size_t first, std::size_t last) {
  return first == last ? 2 * first : (first + last) | 1u;
}

constexpr std::size_t split(std::size_t first, std::size_t last) {
  return first + (last - first) / 2;
}

}  // namespace

void PickIndex::build(std::span<const std::int64_t> own_units, std::size_t count, std::int64_t unit,
                      const std::function<std::optional<IndexedRow>()>& next_row) {
  unit_ = unit;
  own_units_ = own_units;
  keys_.clear();
  keys_.reserve(count);
  // Only indexed rows are ever looked up.
  rank_of_row_.assign(own_units.size(), 0);
  while (const std::optional<IndexedRow> row = next_row()) {
    const auto remainder = static_cast<std::uint64_t>(row->key.remainder);
    keys_.push_back({row->key.units, (remainder << row_bits) | (row_mask - row->row)});
  }
  std::sort(keys_.begin(), keys_.end());
  const std::size_t ranks = keys_.size();
  top_.assign(ranks == 0 ? 0 : 2 * ranks - 1, 0);
  halves_.assign(ranks == 0 ? 0 : ranks - 1, no_slack);
  slacks_kept_ = false;
  for (std::size_t rank = 0; rank < ranks; ++rank) {
    const std::size_t row = row_at(rank);
    rank_of_row_[row] = static_cast<std::uint32_t>(rank);
    top_[2 * rank] = static_cast<std::uint32_t>(row + 1);
  }
  if (ranks != 0) {
    build_node(0, ranks - 1);
  }
}

PackingKey PickIndex::key_at(std::size_t rank) const {
  return {keys_[rank].units, static_cast<std::int64_t>(keys_[rank].remainder_and_row >> row_bits)};
}

std::size_t PickIndex::row_at(std::size_t rank) const {
  return row_mask - (keys_[rank].remainder_and_row & row_mask);
}

void PickIndex::build_node(std::size_t first, std::size_t last) {
  if (first == last) {
    return;
  }
  const std::size_t mid = split(first, last);
  build_node(first, mid);
  build_node(mid + 1, last);
  top_[node_id(first, last)] = std::max(top_[node_id(first, mid)], top_[node_id(mid + 1, last)]);
}

std::int64_t PickIndex::top(std::size_t first, std::size_t last) const {
  return top_[node_id(first, last)];
}

std::optional<std::size_t> PickIndex::first_record(std::size_t first, std::size_t last,
                                                   std::int64_t after) const {
  if (top(first, last) <= after) {
    return std::nullopt;
  }
  while (first < last) {
    const std::size_t mid = split(first, last);
    if (top(mid + 1, last) > after) {
      first = mid + 1;
    } else {
      last = mid;
    }
  }
  return first;
}

// The greatest slack between consecutive records of first..last read from
// `after` on, and the first of those records. The records of the right half
// come first; when it has any, the left half is read after its top, which
// is what halves_ holds.
PickIndex::Walk PickIndex::walk(std::size_t first, std::size_t last, std::int64_t after) const {
  std::int64_t best = no_slack;
  while (first < last) {
    const std::size_t mid = split(first, last);
    if (top(mid + 1, last) > after) {
      best = std::max(best, halves_[mid]);
      first = mid + 1;
    } else {
      last = mid;
    }
  }
  return {best, top(first, first) > after ? std::optional<std::size_t>(first) : std::nullopt};
}

// From the left half's own values, which must be current.
void PickIndex::refresh_halves(std::size_t first, std::size_t last) {
  const std::size_t mid = split(first, last);
  const std::int64_t right_top = top(mid + 1, last);
  std::int64_t best = no_slack;
  if (right_top != 0) {
    const Walk left = walk(first, mid, right_top);
    best = left.best_slack;
    if (left.first_record) {
      best = std::max(best, slack_to(right_top, *left.first_record));
    }
  }
  halves_[mid] = best;
}

void PickIndex::refresh_all(std::size_t first, std::size_t last) {
  if (first == last) {
    return;
  }
  const std::size_t mid = split(first, last);
  refresh_all(first, mid);
  refresh_all(mid + 1, last);
  refresh_halves(first, last);
}

std::int64_t PickIndex::slack_to(std::int64_t top_value, std::size_t later_rank) const {
  const std::size_t row = static_cast<std::size_t>(top_value) - 1;
  return slack(own_units_[row], key_at(later_rank), unit_);
}

// The record of first..last, read from `after` on, whose slack to the next
// record inside reaches description_bytes; the caller knows there is one.
std::size_t PickIndex::descend(std::size_t first, std::size_t last, std::int64_t after,
                               std::int64_t description_bytes) const {
  while (first < last) {
    const std::size_t mid = split(first, last);
    const std::int64_t right_top = top(mid + 1, last);
    if (right_top <= after) {
      last = mid;
      continue;
    }
    if (walk(mid + 1, last, after).best_slack >= description_bytes) {
      first = mid + 1;
      continue;
    }
    const std::optional<std::size_t> next = first_record(first, mid, right_top);
    if (next && slack_to(right_top, *next) >= description_bytes) {
      return static_cast<std::size_t>(right_top) - 1;
    }
    last = mid;
    after = right_top;
  }
  return row_at(first);
}

// Ranks 0..n-1 fit, n returned: the need grows with the key.
std::size_t PickIndex::fitting_ranks(std::int64_t free_clusters,
                                     std::int64_t description_bytes) const {
  std::size_t fitting = 0;
  for (std::size_t step = std::bit_floor(keys_.size()); step != 0; step /= 2) {
    const std::size_t probe = fitting + step;
    if (probe <= keys_.size() && fits(key_at(probe - 1), free_clusters, description_bytes, unit_)) {
      fitting = probe;
    }
  }
  return fitting;
}

// The nodes that make up ranks 0..last_rank, left to right; their count.
std::size_t PickIndex::prefix_nodes(std::size_t last_rank, Nodes& nodes) const {
  std::size_t count = 0;
  for (std::size_t first = 0, last = keys_.size() - 1;;) {
    if (last <= last_rank) {
      nodes[count++] = {first, last};
      return count;
    }
    const std::size_t mid = split(first, last);
    if (last_rank <= mid) {
      last = mid;
    } else {
      nodes[count++] = {first, mid};
      first = mid + 1;
    }
  }
}

std::optional<std::size_t> PickIndex::pick(std::int64_t free_clusters,
                                           std::int64_t description_bytes) {
  const std::size_t fitting = fitting_ranks(free_clusters, description_bytes);
  if (fitting == 0) {
    return std::nullopt;
  }
  Nodes nodes;
  std::size_t node_count = prefix_nodes(fitting - 1, nodes);

  // Read from the highest rank down; `after` is the top of the last record.
  std::int64_t after = 0;
  while (node_count != 0) {
    const auto [first, last] = nodes[--node_count];
    const std::int64_t node_top = top(first, last);
    if (node_top <= after) {
      continue;
    }
    if (after == 0) {
      // The first record, the earliest row of the greatest fitting key. With
      // no entry of its own on a disk with none so far, nothing after it
      // needs more than it has: no slack is needed to know.
      const std::size_t rank = *first_record(first, last, 0);
      const std::size_t row = row_at(rank);
      if (description_bytes == 0 && key_at(rank) == PackingKey{own_units_[row], 0}) {
        return row;
      }
    }
    if (!slacks_kept_) {
      // The first pick that needs them: from now on every change keeps them.
      refresh_all(0, keys_.size() - 1);
      slacks_kept_ = true;
    }
    const Walk inside = walk(first, last, after);
    if (after != 0 && slack_to(after, *inside.first_record) >= description_bytes) {
      return static_cast<std::size_t>(after) - 1;
    }
    if (inside.best_slack >= description_bytes) {
      return descend(first, last, after, description_bytes);
    }
    after = node_top;
  }
  if (after == 0) {
    return std::nullopt;  // every row that fits is kept aside
  }
  return static_cast<std::size_t>(after) - 1;
}

void PickIndex::set_present(std::size_t row, bool present) {
  const std::size_t rank = rank_of_row_[row];
  const std::int64_t value = static_cast<std::int64_t>(row) + 1;
  Nodes path;
  std::size_t depth = 0;
  for (std::size_t first = 0, last = keys_.size() - 1; first < last;) {
    const std::size_t mid = split(first, last);
    path[depth++] = {first, last};
    if (rank <= mid) {
      last = mid;
    } else {
      first = mid + 1;
    }
  }
  std::uint32_t& leaf = top_[2 * rank];
  // Whether the top of the node below on the path changed.
  bool top_changed = leaf != (present ? value : 0);
  leaf = present ? static_cast<std::uint32_t>(value) : 0;
  while (depth != 0) {
    const auto [first, last] = path[--depth];
    const std::size_t mid = split(first, last);
    std::uint32_t& node_top = top_[node_id(first, last)];
    const std::uint32_t old_top = node_top;
    node_top = std::max(top_[node_id(first, mid)], top_[node_id(mid + 1, last)]);
    // The value depends on the right half's top and on the left half's
    // records read after it; a row in the left half at or before that top
    // is never one of them.
    const bool in_left = rank <= mid;
    if (slacks_kept_ && (in_left ? value > top(mid + 1, last) : top_changed)) {
      refresh_halves(first, last);
    }
    top_changed = node_top != old_top;
  }
}

std::size_t PickIndex::memory_bytes() const {
  return keys_.capacity() * sizeof(RankKey) + rank_of_row_.capacity() * sizeof(std::uint32_t) +
         top_.capacity() * sizeof(std::uint32_t) + halves_.capacity() * sizeof(std::int64_t);
}

}  // namespace velm
