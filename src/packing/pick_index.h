// The rows of one packing unit, ordered by key, answering which row the
// packing rule picks in O(log^2 n).
//
// The rule's pick is the first fitting row i (in row order) whose own units
// are at least the need of every fitting row after i. Such a row is a
// record: its key is at least every fitting key after it. The records, left
// to right, are the rows met when the ranks up to the last fitting one are
// read from the highest down, each time a row lies further down the table
// than all met so far; the pick is the first record whose slack against the
// next record (packing_key.h) reaches the disk's description bytes, or the
// last record.
//
// A segment tree over the ranks keeps, per node, the furthest row present
// and, for the left half as it is read after the right half, the greatest
// slack between consecutive records inside it or across the halves. That
// value does not depend on the disk, so one tree serves every room. The
// values are made for all nodes at the first pick that needs one, O(n), and
// kept from then on. See the README's "Packing rule: cost per pick".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "packing/packing_key.h"

namespace velm {

struct IndexedRow {
  std::size_t row = 0;
  PackingKey key{};
};

class PickIndex {
 public:
  // Rows beyond this never get into an index.
  static constexpr std::size_t max_rows = 0xFFFF'FFFEu;

  // Indexes the rows that `next_row` gives one after another until it gives
  // nullopt: `count` rows below own_units.size() <= max_rows, each once, in
  // any order, all present. For disks of `unit` bytes (1 to 2^31).
  // `own_units` is the table's size column for the unit, read while the
  // index lives: the entries of present rows must not change. Holds no more
  // memory on the way than when done.
  void build(std::span<const std::int64_t> own_units, std::size_t count, std::int64_t unit,
             const std::function<std::optional<IndexedRow>()>& next_row);

  // The row the rule picks with `free_clusters` free and `description_bytes`
  // (>= 0) counted, among the present rows; nullopt when none fits.
  std::optional<std::size_t> pick(std::int64_t free_clusters, std::int64_t description_bytes);

  // An indexed row leaves or comes back: O(log n), O(log^2 n) once the
  // slack values are kept.
  void set_present(std::size_t row, bool present);

  // The bytes the index holds.
  std::size_t memory_bytes() const;

 private:
  struct Walk {
    std::int64_t best_slack;
    std::optional<std::size_t> first_record;  // a rank
  };

  // Deeper than any tree over max_rows ranks.
  static constexpr std::size_t max_depth = 64;
  using Nodes = std::array<std::pair<std::size_t, std::size_t>, max_depth>;

  std::size_t fitting_ranks(std::int64_t free_clusters, std::int64_t description_bytes) const;
  std::size_t prefix_nodes(std::size_t last_rank, Nodes& nodes) const;
  std::int64_t top(std::size_t first, std::size_t last) const;
  std::optional<std::size_t> first_record(std::size_t first, std::size_t last,
                                          std::int64_t after) const;
  Walk walk(std::size_t first, std::size_t last, std::int64_t after) const;
  void refresh_halves(std::size_t first, std::size_t last);
  void refresh_all(std::size_t first, std::size_t last);
  std::int64_t slack_to(std::int64_t top_value, std::size_t later_rank) const;
  std::size_t descend(std::size_t first, std::size_t last, std::int64_t after,
                      std::int64_t description_bytes) const;
  void build_node(std::size_t first, std::size_t last);

  // A rank's key and row in one sortable record: the key's units, then its
  // remainder above the row counted down, so that the sort puts later rows
  // first among equal keys.
  struct RankKey {
    std::int64_t units;
    std::uint64_t remainder_and_row;

    friend constexpr auto operator<=>(const RankKey&, const RankKey&) = default;
  };

  PackingKey key_at(std::size_t rank) const;
  std::size_t row_at(std::size_t rank) const;

  std::int64_t unit_ = 1;
  std::vector<RankKey> keys_;                // by rank
  std::vector<std::uint32_t> rank_of_row_;   // by the table's row
  std::span<const std::int64_t> own_units_;  // by the table's row
  // Per node: the furthest present row plus one, 0 for none.
  std::vector<std::uint32_t> top_;
  // Per inner node, by its split point: the slack described above, or
  // no_slack. Kept only from the first pick that needs one: picks on a disk
  // with no list so far of a first record without an entry never do.
  std::vector<std::int64_t> halves_;
  bool slacks_kept_ = false;
};

}  // namespace velm
