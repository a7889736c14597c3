// Rows in a fixed order of their keys, in segments, for the folder picker.
//
// Within a segment the ranks go by key (units, then remainder); among equal
// keys the bare rows first (those that can cost nothing beyond their own
// units), then in row order. A directory of the first rank of each small
// units value makes the ranks up to a key one look-up and a search among
// the ranks of one units value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "packing/packing_key.h"

namespace velm {

struct OrderedRow {
  std::uint32_t segment = 0;
  std::uint32_t row = 0;
  PackingKey key{};  // remainder at most 2^15 (units of 512 or 1024 bytes)
  bool bare = false;
};

class KeyOrder {
 public:
  // Orders `rows` (each row once, below `table_rows`) into `segments`
  // segments; the rows' entries are read while this lives.
  void build(std::vector<OrderedRow> rows, std::size_t segments, std::size_t table_rows);

  std::size_t size() const { return rows_.size(); }
  std::span<const std::uint32_t> rows() const { return rows_; }
  std::uint32_t row_at(std::size_t rank) const { return rows_[rank]; }
  std::size_t rank_of(std::size_t row) const { return rank_of_row_[row]; }
  std::int64_t units_at(std::size_t rank) const {
    return wide_units_.empty() ? std::int64_t{narrow_units_[rank]} : wide_units_[rank];
  }
  PackingKey key_at(std::size_t rank) const {
    return {units_at(rank), static_cast<std::int64_t>(remainders_[rank])};
  }
  std::pair<std::size_t, std::size_t> segment(std::size_t s) const {
    return {segment_begin_[s], segment_begin_[s + 1]};
  }
  // The segment that holds `rank`.
  std::size_t segment_of(std::size_t rank) const {
    return static_cast<std::size_t>(
               std::upper_bound(segment_begin_.begin(), segment_begin_.end(), rank) -
               segment_begin_.begin()) -
           1;
  }

  // Whether segment s holds bare ranks.
  bool has_bare(std::size_t s) const { return has_bare_[s]; }

  // One past the last rank of segment s whose key is at most `bound`.
  std::size_t end_at_most(std::size_t s, PackingKey bound) const;
  // The bare ranks of segment s whose key is (units, 0).
  std::pair<std::size_t, std::size_t> bare_ranks(std::size_t s, std::int64_t units) const;

  std::size_t memory_bytes() const;

 private:
  std::size_t first_with_units(std::size_t s, std::int64_t units) const;

  // Units in 32 bits unless some key needs more.
  std::vector<std::uint32_t> narrow_units_;
  std::vector<std::int64_t> wide_units_;
  std::vector<std::uint16_t> remainders_;
  std::vector<std::uint32_t> rows_;
  std::vector<bool> bare_;
  std::vector<std::uint32_t> rank_of_row_;
  std::vector<std::size_t> segment_begin_;
  std::vector<bool> has_bare_;
  // Per segment: the first rank with units >= u, for u in 0..covered + 1.
  std::vector<std::uint32_t> directory_;
  std::vector<std::size_t> directory_begin_;
  std::vector<std::int64_t> covered_units_;
};

// The key a row with need at most `need` has at most, with
// `description_bytes` (>= 0) counted on disks of `unit` bytes: need grows
// with the key, and the rows that need at most `need` are those up to it.
// Below every key when need < 0.
constexpr PackingKey key_bound(std::int64_t need, std::int64_t description_bytes,
                               std::int64_t unit) {
  if (need < 0) {
    return {-1, 0};
  }
  const std::int64_t whole = description_bytes / unit;
  const std::int64_t part = description_bytes % unit;
  if (part == 0) {
    return {need - whole, 0};
  }
  return {need - whole - 1, unit - part};
}

}  // namespace velm
