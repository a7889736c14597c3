// The waiting rows of a folder picker in table order, as the packing rule
// weighs them on the disk in the drive.
//
// A row of `units` (its own units plus the whole units of its description
// entry), `remainder` (the entry's bytes beyond them) and term T (the
// clusters its folders would grow by) has the key K = (units + T) * unit +
// remainder bytes and needs ceil((K + D) / unit) clusters on a disk whose
// lists count D bytes so far. Units and remainder do not depend on the
// disk; the term does, and so does whether the row can go onto the disk at
// all (a blocked count, 0 where it can): both change by adds over runs of
// rows, which is how a folder's room moves them.
//
// Rows are kept in blocks of up to block_most in table order, ended where
// the runs the caller will add over begin or end, under a tree of blocks.
// Each node keeps, of its rows blocked the least, the greatest key and the
// first row of it, the least key, the least term, and the records' slack
// the flat picker's index keeps (pick_index.h), here for the node's left
// half read before its right half: the greatest slack between consecutive
// records of the left half whose keys reach the right half's greatest, the
// step into the right half included. An add over a whole node moves all
// its keys alike: it is kept at the node, which shifts its values and none
// of its records, for good.
//
// A group is a run of rows of a few classes (a folder's own rows, whose
// classes come one among the other) where each class takes one cluster
// more, or cannot go onto the disk, as a mask says. The group is one block
// of the tree, kept by a tree of its own for each mask met lately: a change
// of mask switches trees. See doc/packing-folders.md.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace velm {

class NeedTree {
 public:
  // A block ends at a boundary the caller gives where it can, after at
  // least block_least rows and at most block_most.
  static constexpr std::size_t block_least = 8;
  static constexpr std::size_t block_most = 32;
  // Terms beyond this are not kept (a row's term is what its folders cost;
  // no path is that deep).
  static constexpr std::int64_t max_term = std::int64_t{1} << 30;
  // Units beyond this (2^45 - 1, 2^54 bytes and more) never fit: no disk
  // holds them.
  static constexpr std::int64_t max_units = (std::int64_t{1} << 45) - 1;
  // A group's classes, and the masks a group keeps trees for.
  static constexpr std::size_t max_group_classes = 8;
  static constexpr std::size_t masks_kept = 4;

  struct Row {
    std::int64_t units = 0;        // own units + the entry's whole units
    std::uint16_t remainder = 0;   // the entry's bytes beyond them, below the unit
    bool present = true;           // a candidate; others keep their terms but are not asked
    std::int64_t term = 0;         // 0 to max_term
    bool blocked = false;          // cannot go onto the disk
    std::uint8_t group_class = 0;  // in a group: its class there
  };
  struct Level {
    std::int64_t need;
    std::size_t row;
  };
  struct Run {
    std::uint32_t begin;
    std::uint32_t end;
  };
  // Rows [begin, end) whose classes a mask moves: by a cluster, or (blocks)
  // onto no disk. Groups are apart and each is at least block_least rows.
  struct Group {
    std::uint32_t begin;
    std::uint32_t end;
    bool blocks = false;
  };

  // Over `rows` on disks of `unit` bytes (at most 2^16); `own_units` is the
  // table's size column for the unit (for the rows asked, each at most its
  // row's units); `boundaries` (sorted) where the runs of later adds begin
  // and end; `groups` (sorted), their masks 0. Throws std::length_error for
  // a term beyond max_term.
  void assign(const std::vector<Row>& rows, std::span<const std::int64_t> own_units,
              std::int64_t unit, std::span<const std::uint32_t> boundaries = {},
              std::span<const Group> groups = {});
  // The same, row r given by row_at(r), for `rows` rows: no copy of them all.
  void assign(std::size_t rows, const std::function<Row(std::size_t)>& row_at,
              std::span<const std::int64_t> own_units, std::int64_t unit,
              std::span<const std::uint32_t> boundaries, std::span<const Group> groups);
  std::size_t rows() const { return static_keys_.size(); }

  // Adds `term` to the terms and `blocked` to the blocked counts of the
  // rows [begin, end), or of each run of `runs` (sorted, apart). Each row's
  // term stays within 0 to max_term and its count 0 or 1 (the caller moves
  // them as the disk's folders do), the masks' part included.
  void add(std::size_t begin, std::size_t end, std::int64_t term, std::int32_t blocked);
  void add(std::span<const Run> runs, std::int64_t term, std::int32_t blocked);
  // The classes of the group that take one more (a bit per class).
  void set_mask(std::size_t group, std::uint8_t mask);
  void set_present(std::size_t row, bool present);
  bool present(std::size_t row) const { return (flags_[row] & present_flag) != 0; }

  // The disk's list so far, for the needs asked next.
  void set_list(std::int64_t description_bytes);

  // Whether a row is asked (present and not blocked), and every one of
  // them fits `cap` clusters.
  bool any() const { return main_.nodes[1].blocked == 0; }
  bool all_fit(std::int64_t cap) const;
  // When all_fit: the rule's pick, the first record whose slack to the next
  // reaches the list's bytes, or the last row.
  std::size_t pick_of_all() const;

  // The greatest need of at most `cap` among the rows asked after `after`
  // (-1: all).
  std::optional<std::int64_t> greatest(std::int64_t cap, std::int64_t after) const;
  // The last row asked after `after` whose need lies in [low, high], and its need.
  std::optional<Level> last_of(std::int64_t low, std::int64_t high, std::int64_t after) const;
  // The first row asked after `after` whose key is `units` units whole, its
  // own units alone: with no list on the disk, its need is `units` and no
  // more.
  std::optional<std::size_t> first_bare(std::int64_t units, std::int64_t after) const;
  // The least term of the rows asked, or nullopt when there are none.
  std::optional<std::int64_t> least_term() const;

  std::size_t memory_bytes() const;

 private:
  static constexpr std::int32_t no_rows = std::numeric_limits<std::int32_t>::max();
  static constexpr std::int64_t no_key = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t no_slack = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t no_bare = std::numeric_limits<std::int64_t>::max();
  static constexpr std::uint32_t no_group = std::numeric_limits<std::uint32_t>::max();
  static constexpr int key_shift = 16;  // a key: units << key_shift | remainder
  static constexpr std::uint8_t present_flag = 1;
  static constexpr std::uint8_t bare_flag = 2;
  static constexpr std::uint8_t never_flag = 4;
  static constexpr std::uint8_t no_record = 0xFF;

  // Of the node's present rows blocked the least: the greatest and least
  // keys and the first row of the greatest, and the least term, and of the
  // rows without an entry the least term and the greatest units at it; the
  // adds kept here; for an inner node, the slack described above (own
  // units minus the next record's key, kept as units << key_shift plus
  // 0xFFFF less the remainder, so that it orders as the bytes) and whether
  // a change below may have moved it.
  struct Node {
    std::int64_t top = no_key;
    std::int64_t add_term = 0;
    mutable std::int64_t slack = no_slack;
    std::int32_t blocked = no_rows;
    std::int32_t add_blocked = 0;
    std::uint32_t first_top = 0;
    mutable std::uint8_t stale = 1;
    std::int64_t low = no_key;
    std::int64_t least_term = 0;
    std::int64_t bare_term = no_bare;
    std::int64_t bare_units = -1;
  };
  // A tree of blocks over rows [first_row, ...): the main one, whose block
  // of a group stands for the group, or one of a group's for a mask.
  struct Tree {
    std::vector<Node> nodes;  // node 1 the root, i's children 2i and 2i + 1
    // Block b (node leaves + b) begins at row block_first[b]; past the last
    // block, the end of the rows.
    std::vector<std::uint32_t> block_first;
    std::size_t leaves = 1;
    // Per row of a block's records (those asked at the block's least count
    // whose key is at least every later one's; the first is the block's
    // first_top): the next record's place in the block, or no_record.
    std::vector<std::uint8_t> next_record;  // by row - first_row
    std::uint32_t first_row = 0;
    std::uint8_t mask = 0;
    bool blocks = false;
    std::uint64_t used = 0;  // when its mask was last set
  };
  struct GroupTrees {
    Group rows;
    std::size_t leaf = 0;  // its block's node in the main tree
    std::vector<Tree> trees;
    std::size_t active = 0;
  };
  struct Lazy {
    std::int64_t term = 0;
    std::int32_t blocked = 0;
    Lazy below(const Node& node) const {
      return {term + node.add_term, blocked + node.add_blocked};
    }
  };
  struct Walk {
    std::int64_t best = no_slack;     // between its records
    std::optional<std::size_t> last;  // its last record
  };

  static std::int64_t shifted(std::int64_t term) { return term * (std::int64_t{1} << key_shift); }

  static bool same(const Node& a, const Node& b);
  std::int64_t need(std::int64_t key) const;
  bool reaches(std::int64_t slack) const;

  // Rows, as a tree counts them: its mask's cluster or count beside the
  // row's own.
  std::int64_t extra_term(const Tree& t, std::size_t row) const {
    return t.mask != 0 && !t.blocks && (t.mask >> row_classes_[row] & 1u) != 0 ? 1 : 0;
  }
  std::int32_t extra_blocked(const Tree& t, std::size_t row) const {
    return t.mask != 0 && t.blocks && (t.mask >> row_classes_[row] & 1u) != 0 ? 1 : 0;
  }
  std::int64_t key_of(const Tree& t, std::size_t row, const Lazy& above) const {
    return static_keys_[row] + shifted(terms_[row] + above.term + extra_term(t, row));
  }
  bool asked(const Tree& t, std::size_t row, const Lazy& above, std::int32_t tier) const {
    return (flags_[row] & present_flag) != 0 &&
           blocked_[row] + extra_blocked(t, row) + above.blocked == tier;
  }
  // Own units less the next record's key: the row's static key less its
  // entry's units and remainder.
  std::int64_t slack_to(std::size_t row, std::int64_t next_key) const {
    return (static_keys_[row] & ~std::int64_t{0xFFFF}) - shifted(entry_units_[row]) - next_key +
           0xFFFF;
  }
  static bool at(const Tree& t, std::size_t node, const Lazy& above, std::int32_t tier) {
    return t.nodes[node].blocked != no_rows && t.nodes[node].blocked + above.blocked == tier;
  }
  static std::int64_t top_of(const Tree& t, std::size_t node, const Lazy& above) {
    return t.nodes[node].top + shifted(above.term);
  }
  static std::size_t block_begin(const Tree& t, std::size_t node) {
    return t.block_first[node - t.leaves];
  }
  static std::size_t block_end(const Tree& t, std::size_t node) {
    return t.block_first[node - t.leaves + 1];
  }
  // The group a leaf of the tree stands for, or no_group.
  std::uint32_t group_at(const Tree& t, std::size_t leaf) const {
    return &t == &main_ ? leaf_groups_[leaf - t.leaves] : no_group;
  }
  const Tree& active(std::uint32_t group) const {
    return groups_[group].trees[groups_[group].active];
  }

  // need_tree.cpp: building and changing a tree.
  void build(Tree& t, std::uint32_t first_row, std::uint32_t end_row,
             std::span<const std::uint32_t> boundaries, std::span<const Group> groups);
  void refresh_leaf(Tree& t, std::size_t node);
  template <bool masked>
  void refresh_rows(Node& leaf, std::uint8_t* next_record, std::size_t first, std::size_t end,
                    std::uint8_t mask, bool blocks) const;
  void pull(Tree& t, std::size_t node) const;
  void apply(Tree& t, std::size_t node, std::int64_t term, std::int32_t blocked) const;
  bool add_in(Tree& t, std::size_t node, std::size_t low, std::size_t high,
              std::span<const Run> runs, std::int64_t term, std::int32_t blocked);
  std::size_t leaf_of(const Tree& t, std::size_t row) const;
  void set_present_in(Tree& t, std::size_t row);
  void refresh_path(Tree& t, std::size_t leaf, std::size_t row, bool row_known);

  // need_tree_queries.cpp: the records, and the walks near a disk's end.
  void refresh_slack(const Tree& t, std::size_t node) const;
  std::int64_t slack(const Tree& t, std::size_t node) const;
  Walk walk(const Tree& t, std::size_t node, Lazy above, std::int32_t tier,
            std::int64_t floor) const;
  std::optional<std::size_t> find(const Tree& t, std::size_t node, Lazy above, std::int64_t floor,
                                  std::optional<std::int64_t> next) const;
  void greatest_in(const Tree& t, std::size_t node, std::size_t low_block, std::size_t high_block,
                   Lazy above, std::int64_t cap, std::int64_t after, std::int64_t& best) const;
  bool last_in(const Tree& t, std::size_t node, std::size_t low_block, std::size_t high_block,
               Lazy above, std::int64_t low, std::int64_t high, std::int64_t after,
               Level& found) const;
  bool bare_in(const Tree& t, std::size_t node, std::size_t low_block, std::size_t high_block,
               Lazy above, std::int64_t units, std::int64_t after, std::size_t& found) const;

  // Per row, in table order: units << key_shift | remainder, the term and
  // count less the adds kept at the nodes above it (which stay there: adds
  // come in any order), its flags, its entry's whole units, and in a group
  // its class there.
  std::vector<std::int64_t> static_keys_;
  std::vector<std::int64_t> terms_;
  std::vector<std::int32_t> blocked_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::uint32_t> entry_units_;
  std::vector<std::uint8_t> row_classes_;
  Tree main_;
  std::vector<std::uint32_t> leaf_groups_;  // per block of the main tree
  std::vector<GroupTrees> groups_;
  std::uint64_t masks_set_ = 0;

  std::int64_t unit_ = 512;
  std::int64_t whole_units_ = 0;  // D / unit
  std::int64_t part_ = 0;         // D % unit
};

}  // namespace velm
