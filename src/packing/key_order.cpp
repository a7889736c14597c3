#include "packing/key_order.h"

#include <algorithm>
#include <tuple>

namespace velm {

namespace {

// Directories cover units up to this many per row of the segment beyond a
// floor: keys of more units are found by a search.
constexpr std::int64_t directory_floor = 4096;
constexpr std::int64_t directory_per_row = 4;

}  // namespace

void KeyOrder::build(std::vector<OrderedRow> rows, std::size_t segments, std::size_t table_rows) {
  std::sort(rows.begin(), rows.end(), [](const OrderedRow& a, const OrderedRow& b) {
    return std::tuple(a.segment, a.key.units, a.key.remainder, !a.bare, a.row) <
           std::tuple(b.segment, b.key.units, b.key.remainder, !b.bare, b.row);
  });
  const std::size_t count = rows.size();
  units_.resize(count);
  remainders_.resize(count);
  rows_.resize(count);
  bare_.assign(count, false);
  rank_of_row_.assign(table_rows, 0);
  segment_begin_.assign(segments + 1, count);
  for (std::size_t rank = count; rank-- > 0;) {
    const OrderedRow& r = rows[rank];
    units_[rank] = r.key.units;
    remainders_[rank] = static_cast<std::uint32_t>(r.key.remainder);
    rows_[rank] = r.row;
    bare_[rank] = r.bare;
    rank_of_row_[r.row] = static_cast<std::uint32_t>(rank);
    segment_begin_[r.segment] = rank;
  }
  for (std::size_t s = segments; s-- > 0;) {
    segment_begin_[s] = std::min(segment_begin_[s], segment_begin_[s + 1]);
  }
  directory_.clear();
  directory_begin_.assign(segments, 0);
  covered_units_.assign(segments, -1);
  for (std::size_t s = 0; s < segments; ++s) {
    const auto [first, end] = segment(s);
    const auto limit = directory_floor + directory_per_row * static_cast<std::int64_t>(end - first);
    std::int64_t covered = -1;
    for (std::size_t rank = first; rank < end && units_[rank] <= limit; ++rank) {
      covered = units_[rank];
    }
    covered_units_[s] = covered;
    directory_begin_[s] = directory_.size();
    std::size_t rank = first;
    for (std::int64_t u = 0; u <= covered + 1; ++u) {
      while (rank < end && units_[rank] < u) {
        ++rank;
      }
      directory_.push_back(static_cast<std::uint32_t>(rank));
    }
  }
}

std::size_t KeyOrder::first_with_units(std::size_t s, std::int64_t units) const {
  const auto [first, end] = segment(s);
  if (units <= 0) {
    return first;
  }
  if (units <= covered_units_[s] + 1) {
    return directory_[directory_begin_[s] + static_cast<std::size_t>(units)];
  }
  const std::size_t from =
      directory_[directory_begin_[s] + static_cast<std::size_t>(covered_units_[s] + 1)];
  return static_cast<std::size_t>(
      std::lower_bound(units_.begin() + static_cast<std::ptrdiff_t>(from),
                       units_.begin() + static_cast<std::ptrdiff_t>(end), units) -
      units_.begin());
}

std::size_t KeyOrder::end_at_most(std::size_t s, PackingKey bound) const {
  if (bound.units < 0) {
    return segment(s).first;
  }
  const std::size_t group = first_with_units(s, bound.units);
  const std::size_t after =
      bound.units == max_count ? segment(s).second : first_with_units(s, bound.units + 1);
  if (group == after || remainders_[after - 1] <= bound.remainder) {
    return after;
  }
  return static_cast<std::size_t>(
      std::upper_bound(remainders_.begin() + static_cast<std::ptrdiff_t>(group),
                       remainders_.begin() + static_cast<std::ptrdiff_t>(after),
                       static_cast<std::uint64_t>(bound.remainder),
                       [](std::uint64_t value, std::uint32_t r) { return value < r; }) -
      remainders_.begin());
}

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
    if (remainders_[mid] == 0 && bare_[mid]) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return {first, low};
}

std::size_t KeyOrder::memory_bytes() const {
  return units_.capacity() * sizeof(std::int64_t) + remainders_.capacity() * sizeof(std::uint32_t) +
         rows_.capacity() * sizeof(std::uint32_t) + bare_.capacity() / 8 +
         rank_of_row_.capacity() * sizeof(std::uint32_t) +
         segment_begin_.capacity() * sizeof(std::size_t) +
         directory_.capacity() * sizeof(std::uint32_t) +
         directory_begin_.capacity() * sizeof(std::size_t) +
         covered_units_.capacity() * sizeof(std::int64_t);
}

}  // namespace velm
