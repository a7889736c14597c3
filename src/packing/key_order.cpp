/*
 * Sorts rows by segment, units, remainder, bareness and row number, and answers which ranks of a
 * segment lie below a bound. build packs each row into two words, sorts each segment and spreads
 * the result over parallel columns indexed by rank. It then writes a directory per segment from
 * small unit counts to ranks. Lookups start from that directory and fall back on binary search, so
 * build has to run before them.
 */
#include "packing/key_order.h"

#include <algorithm>
#include <limits>

namespace velm {

namespace {

// Directories cover units up to this many per row of the segment beyond a
// floor: keys of more units are found by a search.
constexpr std::int64_t directory_floor = 4096;
constexpr std::int64_t directory_per_row = 4;
// `rest` holds the row in bits 0 to 31, the not-bare bit in bit 32 and the remainder from bit 33
// up. Packing and unpacking both rely on this layout.
constexpr int row_bits = 32;
// A remainder of 4095 that is not bare gives 4095 * 2 + 1 = 8191 and passes; 4096 gives at least
// 8192 and does not.
constexpr std::uint64_t small_rest = 1u << 13;  // remainders below 4096 and the bare bit

// Comparing the two words as numbers gives the whole order: the remainder weighs most in `rest`,
// then bare (0) before not bare (1), then the lower row.
struct Sorted {
  std::uint64_t units;
  std::uint64_t rest;  // remainder, not bare, row
  bool operator<(const Sorted& other) const {
    return units != other.units ? units < other.units : rest < other.rest;
  }
};

// Counting passes, stable, when the values are few: by the remainder and
// bareness, then by units. Rows must come in row order. False when the
// values are too many for it.
bool sort_by_counting(std::vector<Sorted>::iterator first, std::vector<Sorted>::iterator end,
                      std::vector<Sorted>& spare) {
  const auto count = static_cast<std::size_t>(end - first);
  std::uint64_t most_units = 0;
  std::uint64_t most_rest = 0;
  for (auto it = first; it != end; ++it) {
    most_units = std::max(most_units, it->units);
    most_rest = std::max(most_rest, it->rest >> row_bits);
    // The passes do not look at the row number; they only keep the input order among equals. Rows
    // that come out of order would stay so, hence the retreat to the general sort.
    if (it != first && (it->rest & 0xFFFF'FFFFu) < ((it - 1)->rest & 0xFFFF'FFFFu)) {
      return false;
    }
  }
  // Keeps the counting table in proportion to the segment: 100 rows allow units up to 4096 + 400 =
  // 4496.
  const auto limit = static_cast<std::uint64_t>(directory_floor + directory_per_row * count);
  if (most_units > limit || most_rest >= small_rest) {
    return false;
  }
  // The buffer is shared by all segments and must be exactly this long, because the second pass
  // reads up to spare.end().
  spare.resize(count);
  // Keys reach the larger maximum and are counted one slot higher, so the table needs that maximum
  // plus 2 slots.
  std::vector<std::size_t> place(std::max(most_units, most_rest) + 2);
  const auto pass = [&](auto key, auto from, auto from_end, auto to) {
    std::fill(place.begin(), place.end(), 0);
    for (auto it = from; it != from_end; ++it) {
      // Counting one slot up makes place[k], once summed, the number of smaller keys, which is the
      // first slot for k. Keys 2, 0, 2 sum to 0, 1, 1, 3: the 0 goes to slot 0 and the 2s to slots
      // 1 and 2 in input order.
      ++place[key(*it) + 1];
    }
    for (std::size_t v = 1; v < place.size(); ++v) {
      place[v] += place[v - 1];
    }
    for (auto it = from; it != from_end; ++it) {
      to[static_cast<std::ptrdiff_t>(place[key(*it)]++)] = *it;
    }
  };
  // The less significant key goes first; the stable pass by units then keeps that order within
  // equal units. The second pass also brings the result back into the caller's range.
  pass([](const Sorted& s) { return s.rest >> row_bits; }, first, end, spare.begin());
  pass([](const Sorted& s) { return s.units; }, spare.begin(), spare.end(), first);
  return true;
}

}  // namespace

// Each segment must be below `segments` and each row below `table_rows`. Units must not be
// negative, as they are sorted as unsigned words, and remainders have to fit the 16 bits they are
// stored in.
void KeyOrder::build(std::vector<OrderedRow> rows, std::size_t segments, std::size_t table_rows) {
  // By segment first (counting), then by key, bareness and row as two words.
  std::vector<std::size_t> per_segment(segments + 1, 0);
  for (const OrderedRow& r : rows) {
    ++per_segment[r.segment + 1];
  }
  // Turns the counts into starts: segment s is per_segment[s] up to per_segment[s + 1], and an
  // empty segment has both equal.
  for (std::size_t s = 0; s < segments; ++s) {
    per_segment[s + 1] += per_segment[s];
  }
  std::vector<Sorted> sorted(rows.size());
  {
    // A copy is advanced while filling, since the starts are needed again below. Rows keep their
    // input order within a segment, which lets the counting sort accept them.
    std::vector<std::size_t> fill(per_segment.begin(), per_segment.end() - 1);
    for (const OrderedRow& r : rows) {
      sorted[fill[r.segment]++] = {static_cast<std::uint64_t>(r.key.units),
                                   static_cast<std::uint64_t>(r.key.remainder) << (row_bits + 1) |
                                       std::uint64_t{r.bare ? 0u : 1u} << row_bits | r.row};
    }
  }
  // The swap frees the input's memory before the columns are allocated; clear would keep the
  // capacity.
  std::vector<OrderedRow>().swap(rows);
  std::vector<Sorted> spare;
  for (std::size_t s = 0; s < segments; ++s) {
    const auto from = sorted.begin() + static_cast<std::ptrdiff_t>(per_segment[s]);
    const auto to = sorted.begin() + static_cast<std::ptrdiff_t>(per_segment[s + 1]);
    if (!sort_by_counting(from, to, spare)) {
      std::sort(from, to);
    }
  }
  const std::size_t count = sorted.size();
  // One value above 32 bits switches the whole column to 64-bit units; the other vector stays
  // empty.
  const bool wide = std::any_of(sorted.begin(), sorted.end(), [](const Sorted& r) {
    return r.units > std::numeric_limits<std::uint32_t>::max();
  });
  narrow_units_.assign(wide ? 0 : count, 0);
  wide_units_.assign(wide ? count : 0, 0);
  remainders_.resize(count);
  rows_.resize(count);
  bare_.assign(count, false);
  // A table row that is not among `rows` keeps rank 0, which is also a real rank, so the value
  // alone does not tell them apart.
  rank_of_row_.assign(table_rows, 0);
  segment_begin_.assign(per_segment.begin(), per_segment.end());
  constexpr std::uint64_t row_mask = (std::uint64_t{1} << row_bits) - 1;
  for (std::size_t rank = 0; rank < count; ++rank) {
    const Sorted& r = sorted[rank];
    if (wide) {
      wide_units_[rank] = static_cast<std::int64_t>(r.units);
    } else {
      narrow_units_[rank] = static_cast<std::uint32_t>(r.units);
    }
    remainders_[rank] = static_cast<std::uint16_t>(r.rest >> (row_bits + 1));
    rows_[rank] = static_cast<std::uint32_t>(r.rest & row_mask);
    // The stored bit means not bare, so it is inverted here.
    bare_[rank] = (r.rest >> row_bits & 1u) == 0;
    rank_of_row_[rows_[rank]] = static_cast<std::uint32_t>(rank);
  }
  has_bare_.assign(segments, false);
  for (std::size_t s = 0; s < segments; ++s) {
    has_bare_[s] = std::any_of(bare_.begin() + static_cast<std::ptrdiff_t>(segment_begin_[s]),
                               bare_.begin() + static_cast<std::ptrdiff_t>(segment_begin_[s + 1]),
                               [](bool bare) { return bare; });
  }
  directory_.clear();
  directory_begin_.assign(segments, 0);
  // -1 remains for a segment that is empty or whose smallest units exceed the limit. Its directory
  // then has the single entry for 0 units, pointing at the segment's start.
  covered_units_.assign(segments, -1);
  for (std::size_t s = 0; s < segments; ++s) {
    const auto [first, end] = segment(s);
    const auto limit = directory_floor + directory_per_row * static_cast<std::int64_t>(end - first);
    std::int64_t covered = -1;
    for (std::size_t rank = first; rank < end && units_at(rank) <= limit; ++rank) {
      covered = units_at(rank);
    }
    covered_units_[s] = covered;
    directory_begin_[s] = directory_.size();
    std::size_t rank = first;
    // One entry beyond the covered units gives the first rank after them, where a search starts.
    // Units 1, 1, 3 from rank 0 give 0, 0, 2, 2, 3 for u = 0 to 4. `rank` only moves forward, so
    // each row is passed at most once.
    for (std::int64_t u = 0; u <= covered + 1; ++u) {
      while (rank < end && units_at(rank) < u) {
        ++rank;
      }
      directory_.push_back(static_cast<std::uint32_t>(rank));
    }
  }
}

// Gives the first rank of segment s with at least `units` units, or the segment's end when there
// is none.
std::size_t KeyOrder::first_with_units(std::size_t s, std::int64_t units) const {
  const auto [first, end] = segment(s);
  if (units <= 0) {
    return first;
  }
  if (units <= covered_units_[s] + 1) {
    return directory_[directory_begin_[s] + static_cast<std::size_t>(units)];
  }
  // Ranks before this one have at most covered_units_[s] units, fewer than asked for, so the
  // search can leave them out.
  const std::size_t from =
      directory_[directory_begin_[s] + static_cast<std::size_t>(covered_units_[s] + 1)];
  std::size_t low = from;
  std::size_t high = end;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (units_at(mid) < units) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// Gives the rank after the last key not above the bound, so the keys at or below it run from the
// segment's start to here.
std::size_t KeyOrder::end_at_most(std::size_t s, PackingKey bound) const {
  if (bound.units < 0) {
    return segment(s).first;
  }
  const std::size_t group = first_with_units(s, bound.units);
  // At max_count the segment's end is taken directly, so units + 1 is not formed for it.
  const std::size_t after =
      bound.units == max_count ? segment(s).second : first_with_units(s, bound.units + 1);
  // An empty group means that the ranks before it have fewer units and those after it more.
  // Otherwise its last remainder is its largest, and if that is within the bound the whole group
  // is. The emptiness test must come first, as after - 1 may lie outside the group.
  if (group == after || remainders_[after - 1] <= bound.remainder) {
    return after;
  }
  // Remainders rise within a group of equal units. For 0, 5, 9 and a bound of 5 the result is
  // group + 2. The bound is compared in 64 bits, so a large one is not cut to 16.
  return static_cast<std::size_t>(
      std::upper_bound(remainders_.begin() + static_cast<std::ptrdiff_t>(group),
                       remainders_.begin() + static_cast<std::ptrdiff_t>(after),
                       static_cast<std::uint64_t>(bound.remainder),
                       [](std::uint64_t value, std::uint16_t r) { return value < r; }) -
      remainders_.begin());
}

// Gives the half-open range of bare rows with exactly these units and remainder 0; it is empty
// when its two ends are equal.
std::pair<std::size_t, std::size_t> KeyOrder::bare_ranks(std::size_t s, std::int64_t units) const {
  if (units < 0) {
    return {0, 0};
  }
  const std::size_t first = first_with_units(s, units);
  const std::size_t after = units == max_count ? segment(s).second : first_with_units(s, units + 1);
  // The bare ranks of the key come first.
  std::size_t low = first;
  std::size_t high = after;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    // Within the group this holds for a leading stretch and then no more, because remainder 0
    // sorts first and bare before not bare. That makes it fit for a binary search.
    if (remainders_[mid] == 0 && bare_[mid]) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return {first, low};
}

// Counts capacity rather than size, so reserved but unused space is included; bare_ is taken as
// one bit per rank.
std::size_t KeyOrder::memory_bytes() const {
  return narrow_units_.capacity() * sizeof(std::uint32_t) +
         wide_units_.capacity() * sizeof(std::int64_t) +
         remainders_.capacity() * sizeof(std::uint16_t) + rows_.capacity() * sizeof(std::uint32_t) +
         bare_.capacity() / 8 + rank_of_row_.capacity() * sizeof(std::uint32_t) +
         segment_begin_.capacity() * sizeof(std::size_t) +
         directory_.capacity() * sizeof(std::uint32_t) +
         directory_begin_.capacity() * sizeof(std::size_t) +
         covered_units_.capacity() * sizeof(std::int64_t);
}

}  // namespace velm
