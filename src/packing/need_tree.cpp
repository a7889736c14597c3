#include "packing/need_tree.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "packing/packing_key.h"

namespace velm {

namespace {

constexpr std::int64_t remainder_mask = 0xFFFF;

}  // namespace

void NeedTree::assign(const std::vector<Row>& rows, std::span<const std::int64_t> own_units,
                      std::int64_t unit, std::span<const std::uint32_t> boundaries,
                      std::span<const Group> groups) {
  assign(
      rows.size(), [&](std::size_t r) { return rows[r]; }, own_units, unit, boundaries, groups);
}

void NeedTree::assign(std::size_t n, const std::function<Row(std::size_t)>& row_at,
                      std::span<const std::int64_t> own_units, std::int64_t unit,
                      std::span<const std::uint32_t> boundaries, std::span<const Group> groups) {
  unit_ = unit;
  static_keys_.resize(n);
  terms_.resize(n);
  blocked_.resize(n);
  flags_.resize(n);
  entry_units_.assign(n, 0);
  row_classes_.assign(n, 0);
  for (std::size_t r = 0; r < n; ++r) {
    const Row row = row_at(r);
    if (row.term < 0 || row.term > max_term) {
      throw std::length_error("a folders term beyond what a folder picker keeps");
    }
    const bool never = row.units > max_units;
    const std::int64_t units = never ? 0 : row.units;
    static_keys_[r] = shifted(units) | row.remainder;
    terms_[r] = row.term;
    blocked_[r] = row.blocked ? 1 : 0;
    const std::int64_t own = r < own_units.size() ? own_units[r] : row.units;
    entry_units_[r] = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(row.units - own, 0, std::numeric_limits<std::uint32_t>::max()));
    row_classes_[r] = row.group_class;
    const bool bare = row.remainder == 0 && entry_units_[r] == 0;
    flags_[r] = static_cast<std::uint8_t>((row.present && !never ? present_flag : 0) |
                                          (bare ? bare_flag : 0) | (never ? never_flag : 0));
  }
  groups_.clear();
  for (const Group& g : groups) {
    GroupTrees& trees = groups_.emplace_back();
    trees.rows = g;
    Tree& t = trees.trees.emplace_back();
    t.blocks = g.blocks;
    build(t, g.begin, g.end, {}, {});
  }
  build(main_, 0, static_cast<std::uint32_t>(n), boundaries, groups);
  masks_set_ = 0;
}

// Blocks of up to block_most rows, each ended at the last boundary that
// leaves it at least block_least, a group one block of its own.
void NeedTree::build(Tree& t, std::uint32_t first_row, std::uint32_t end_row,
                     std::span<const std::uint32_t> boundaries, std::span<const Group> groups) {
  t.first_row = first_row;
  t.next_record.assign(end_row - first_row, no_record);
  t.block_first.clear();
  std::vector<std::uint32_t> block_groups;
  auto boundary = boundaries.begin();
  auto group = groups.begin();
  for (std::size_t first = first_row; first < end_row;) {
    t.block_first.push_back(static_cast<std::uint32_t>(first));
    if (group != groups.end() && group->begin == first) {
      block_groups.push_back(static_cast<std::uint32_t>(group - groups.begin()));
      first = group->end;
      ++group;
      continue;
    }
    block_groups.push_back(no_group);
    std::size_t most = std::min<std::size_t>(end_row, first + block_most);
    if (group != groups.end()) {
      most = std::min<std::size_t>(most, group->begin);
    }
    while (boundary != boundaries.end() && *boundary < first + block_least) {
      ++boundary;
    }
    std::size_t end = most;
    for (; boundary != boundaries.end() && *boundary <= most; ++boundary) {
      end = *boundary;
    }
    first = end;
  }
  const std::size_t blocks = t.block_first.size();
  t.leaves = std::bit_ceil(std::max<std::size_t>(blocks, 1));
  t.block_first.resize(t.leaves + 1, end_row);
  t.nodes.assign(2 * t.leaves, Node{});
  if (&t == &main_) {
    leaf_groups_ = std::move(block_groups);
    leaf_groups_.resize(t.leaves, no_group);
    for (std::size_t b = 0; b < blocks; ++b) {
      if (leaf_groups_[b] != no_group) {
        groups_[leaf_groups_[b]].leaf = t.leaves + b;
      }
    }
  }
  for (std::size_t b = 0; b < blocks; ++b) {
    refresh_leaf(t, t.leaves + b);
  }
  for (std::size_t node = t.leaves; node-- > 1;) {
    pull(t, node);
  }
}

bool NeedTree::same(const Node& a, const Node& b) {
  return a.blocked == b.blocked &&
         (a.blocked == no_rows || (a.top == b.top && a.low == b.low && a.first_top == b.first_top &&
                                   a.least_term == b.least_term && a.bare_term == b.bare_term &&
                                   a.bare_units == b.bare_units));
}

void NeedTree::refresh_leaf(Tree& t, std::size_t node) {
  Node& leaf = t.nodes[node];
  if (const std::uint32_t g = group_at(t, node); g != no_group) {
    // The group's tree of its mask stands for it, below the block's own add.
    const Node& root = active(g).nodes[1];
    leaf.blocked = root.blocked;
    if (root.blocked == no_rows) {
      return;
    }
    const std::int64_t add = shifted(leaf.add_term);
    leaf.blocked = root.blocked + leaf.add_blocked;
    leaf.top = root.top + add;
    leaf.low = root.low + add;
    leaf.first_top = root.first_top;
    leaf.least_term = root.least_term + leaf.add_term;
    leaf.bare_term = root.bare_term == no_bare ? no_bare : root.bare_term + leaf.add_term;
    leaf.bare_units = root.bare_units;
    return;
  }
  const std::size_t first = block_begin(t, node);
  const std::size_t end = block_end(t, node);
  if (t.mask == 0) {
    refresh_rows<false>(leaf, t.next_record.data() + (first - t.first_row), first, end, 0, false);
  } else {
    refresh_rows<true>(leaf, t.next_record.data() + (first - t.first_row), first, end, t.mask,
                       t.blocks);
  }
}

// A block's values from its rows [first, end); with `masked`, each row of
// a class in `mask` counts a cluster more, or (`blocks`) one more.
template <bool masked>
void NeedTree::refresh_rows(Node& leaf, std::uint8_t* next_record, std::size_t first,
                            std::size_t end, std::uint8_t mask, bool blocks) const {
  const std::uint8_t* flags = flags_.data();
  const std::int32_t* counts = blocked_.data();
  const std::int64_t* terms = terms_.data();
  const std::int64_t* keys = static_keys_.data();
  const std::uint8_t* classes = row_classes_.data();
  const auto in_mask = [&](std::size_t r) { return masked && (mask >> classes[r] & 1u) != 0; };
  const auto count_of = [&](std::size_t r) {
    return counts[r] + (masked && blocks && in_mask(r) ? 1 : 0);
  };
  const auto term_of = [&](std::size_t r) {
    return terms[r] + (masked && !blocks && in_mask(r) ? 1 : 0);
  };
  std::int32_t least = no_rows;
  for (std::size_t r = first; r < end; ++r) {
    if ((flags[r] & present_flag) != 0) {
      least = std::min<std::int32_t>(least, count_of(r));
    }
  }
  leaf.blocked = no_rows;
  if (least == no_rows) {
    return;
  }
  // From the last row: the records, each pointing to the one after it.
  std::int64_t top = no_key;
  std::int64_t low = std::numeric_limits<std::int64_t>::max();
  std::int64_t least_term = std::numeric_limits<std::int64_t>::max();
  std::int64_t bare_term = no_bare;
  std::int64_t bare_units = -1;
  std::uint8_t next = no_record;
  for (std::size_t r = end; r-- > first;) {
    if ((flags[r] & present_flag) == 0 || count_of(r) != least) {
      continue;
    }
    const std::int64_t term = term_of(r);
    const std::int64_t key = keys[r] + shifted(term);
    if (key >= top) {
      next_record[r - first] = next;
      next = static_cast<std::uint8_t>(r - first);
      top = key;
    }
    low = std::min(low, key);
    least_term = std::min(least_term, term);
    if ((flags[r] & bare_flag) != 0 && term <= bare_term) {
      const std::int64_t units = keys[r] >> key_shift;
      bare_units = term < bare_term ? units : std::max(bare_units, units);
      bare_term = term;
    }
  }
  const std::int64_t add = shifted(leaf.add_term);
  leaf.blocked = least + leaf.add_blocked;
  leaf.top = top + add;
  leaf.low = low + add;
  leaf.first_top = static_cast<std::uint32_t>(first + next);
  leaf.least_term = least_term + leaf.add_term;
  leaf.bare_term = bare_term == no_bare ? no_bare : bare_term + leaf.add_term;
  leaf.bare_units = bare_units;
}

void NeedTree::pull(Tree& t, std::size_t node) const {
  const Node& l = t.nodes[2 * node];
  const Node& r = t.nodes[2 * node + 1];
  Node& n = t.nodes[node];
  const std::int32_t least = std::min(l.blocked, r.blocked);
  n.blocked = least;
  n.stale = 1;
  if (least == no_rows) {
    return;
  }
  const std::int64_t add = shifted(n.add_term);
  n.blocked = least + n.add_blocked;
  if (l.blocked != r.blocked) {
    const Node& only = l.blocked < r.blocked ? l : r;
    n.top = only.top + add;
    n.low = only.low + add;
    n.first_top = only.first_top;
    n.least_term = only.least_term + n.add_term;
    n.bare_term = only.bare_term == no_bare ? no_bare : only.bare_term + n.add_term;
    n.bare_units = only.bare_units;
    return;
  }
  const bool right_top = r.top > l.top;
  n.top = (right_top ? r.top : l.top) + add;
  n.first_top = right_top ? r.first_top : l.first_top;
  n.low = std::min(l.low, r.low) + add;
  n.least_term = std::min(l.least_term, r.least_term) + n.add_term;
  const Node& bare = r.bare_term < l.bare_term ? r : l;
  n.bare_term = bare.bare_term == no_bare ? no_bare : bare.bare_term + n.add_term;
  n.bare_units =
      l.bare_term == r.bare_term ? std::max(l.bare_units, r.bare_units) : bare.bare_units;
}

void NeedTree::apply(Tree& t, std::size_t node, std::int64_t term, std::int32_t blocked) const {
  Node& n = t.nodes[node];
  n.add_term += term;
  n.add_blocked += blocked;
  if (n.blocked == no_rows) {
    return;
  }
  const std::int64_t add = shifted(term);
  n.blocked += blocked;
  n.top += add;
  n.low += add;
  n.least_term += term;
  if (n.bare_term != no_bare) {
    n.bare_term += term;
  }
  if (n.slack != no_slack) {
    n.slack -= add;
  }
}

void NeedTree::add(std::size_t begin, std::size_t end, std::int64_t term, std::int32_t blocked) {
  end = std::min(end, static_keys_.size());
  if (begin >= end) {
    return;
  }
  const Run run{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
  add(std::span<const Run>(&run, 1), term, blocked);
}

void NeedTree::add(std::span<const Run> runs, std::int64_t term, std::int32_t blocked) {
  if (runs.empty() || (term == 0 && blocked == 0)) {
    return;
  }
  add_in(main_, 1, 0, main_.leaves, runs, term, blocked);
}

std::size_t NeedTree::leaf_of(const Tree& t, std::size_t row) const {
  return t.leaves +
         static_cast<std::size_t>(std::upper_bound(t.block_first.begin(), t.block_first.end() - 1,
                                                   static_cast<std::uint32_t>(row)) -
                                  t.block_first.begin()) -
         1;
}

// `runs` meet the node of blocks [low, high): every node that they cover is
// moved whole, the blocks they meet in part row by row, and the nodes on
// the way are made again from below, up to the first that stays as it was.
// A node's slack may move with its left half's rows, or with its right
// half's greatest key. A group met in part has its rows moved and every
// tree of it made again where they are.
bool NeedTree::add_in(Tree& t, std::size_t node, std::size_t low, std::size_t high,
                      std::span<const Run> runs, std::int64_t term, std::int32_t blocked) {
  const std::size_t first = t.block_first[low];
  const std::size_t end = t.block_first[high];
  if (!runs.empty() && (runs.front().end <= first || runs.back().begin >= end)) {
    const auto from = std::partition_point(runs.begin(), runs.end(),
                                           [&](const Run& run) { return run.end <= first; });
    const auto to =
        std::partition_point(from, runs.end(), [&](const Run& run) { return run.begin < end; });
    runs = runs.subspan(static_cast<std::size_t>(from - runs.begin()),
                        static_cast<std::size_t>(to - from));
  }
  if (runs.empty() || first >= end) {
    return false;
  }
  if (runs.size() == 1 && runs.front().begin <= first && end <= runs.front().end) {
    apply(t, node, term, blocked);
    return t.nodes[node].blocked != no_rows;
  }
  if (node >= t.leaves) {
    const std::uint32_t g = group_at(t, node);
    for (const Run& run : runs) {
      const std::size_t from = std::max<std::size_t>(run.begin, first);
      const std::size_t to = std::min<std::size_t>(run.end, end);
      for (std::size_t r = from; r < to; ++r) {
        terms_[r] += term;
        blocked_[r] += blocked;
      }
      if (g != no_group && from < to) {
        // Every tree of the group made again where the rows are.
        for (Tree& version : groups_[g].trees) {
          for (std::size_t leaf = leaf_of(version, from); leaf <= leaf_of(version, to - 1);
               ++leaf) {
            refresh_path(version, leaf, from, false);
          }
        }
      }
    }
    const Node was = t.nodes[node];
    refresh_leaf(t, node);
    return !same(was, t.nodes[node]);
  }
  const std::size_t middle = low + (high - low) / 2;
  const std::int64_t right_top = t.nodes[2 * node + 1].top;
  const std::int32_t right_blocked = t.nodes[2 * node + 1].blocked;
  const bool left = add_in(t, 2 * node, low, middle, runs, term, blocked);
  const bool right = add_in(t, 2 * node + 1, middle, high, runs, term, blocked);
  if (runs.front().begin < t.block_first[middle] || t.nodes[2 * node + 1].top != right_top ||
      t.nodes[2 * node + 1].blocked != right_blocked) {
    t.nodes[node].stale = 1;
  }
  if (!left && !right) {
    return false;
  }
  const Node was = t.nodes[node];
  pull(t, node);
  t.nodes[node].stale = was.stale;
  return !same(was, t.nodes[node]);
}

void NeedTree::set_present(std::size_t row, bool present) {
  if (this->present(row) == present || (present && (flags_[row] & never_flag) != 0)) {
    return;  // as it is, or never fits
  }
  flags_[row] =
      static_cast<std::uint8_t>(present ? flags_[row] | present_flag : flags_[row] & ~present_flag);
  const std::size_t leaf = leaf_of(main_, row);
  if (const std::uint32_t g = group_at(main_, leaf); g != no_group) {
    for (Tree& version : groups_[g].trees) {
      set_present_in(version, row);
    }
  }
  refresh_path(main_, leaf, row, true);
}

void NeedTree::set_present_in(Tree& t, std::size_t row) {
  refresh_path(t, leaf_of(t, row), row, true);
}

// The leaf's values count its own add; those above through theirs, made
// again up to the first that stays as it was. A node's slack depends on
// its right half's greatest key and on the left half's rows that reach it:
// a row of the left half below it, or a right half whose greatest stays,
// leaves it as it was (`row_known`: the row that changed; else every slack
// above is taken as moved).
void NeedTree::refresh_path(Tree& t, std::size_t leaf, std::size_t row, bool row_known) {
  std::size_t child = leaf;
  Node was = t.nodes[child];
  refresh_leaf(t, child);
  bool changed = !same(was, t.nodes[child]);
  // The tree whose mask counts for the row: a group's active one below a
  // block of the main tree that stands for the group.
  const std::uint32_t g = group_at(t, leaf);
  const Tree& counted = g == no_group ? t : active(g);
  Lazy up{t.nodes[child].add_term, 0};
  for (std::size_t node = child / 2; node != 0; child = node, node /= 2) {
    const Node& now = t.nodes[child];
    const bool moved = changed && (now.blocked != was.blocked || now.top != was.top);
    const Node& right = t.nodes[2 * node + 1];
    const bool matters =
        !row_known || (child == 2 * node + 1 ? moved
                                             : moved || right.blocked == no_rows ||
                                                   key_of(counted, row, up) >= right.top);
    if (changed) {
      was = t.nodes[node];
      const std::uint8_t stale = was.stale;
      pull(t, node);
      t.nodes[node].stale = stale;
      changed = !same(was, t.nodes[node]);
    }
    if (matters) {
      t.nodes[node].stale = 1;
    }
    up.term += t.nodes[node].add_term;
  }
}

void NeedTree::set_mask(std::size_t group, std::uint8_t mask) {
  GroupTrees& g = groups_[group];
  ++masks_set_;
  if (g.trees[g.active].mask == mask) {
    g.trees[g.active].used = masks_set_;
    return;
  }
  std::size_t chosen = g.trees.size();
  for (std::size_t i = 0; i < g.trees.size(); ++i) {
    if (g.trees[i].mask == mask) {
      chosen = i;
    }
  }
  if (chosen == g.trees.size()) {
    // A tree for the mask, in the room of the one used longest ago.
    if (g.trees.size() < masks_kept) {
      g.trees.emplace_back();
    } else {
      chosen = 0;
      for (std::size_t i = 1; i < g.trees.size(); ++i) {
        if (g.trees[i].used < g.trees[chosen].used) {
          chosen = i;
        }
      }
    }
    Tree& t = g.trees[chosen];
    t.mask = mask;
    t.blocks = g.rows.blocks;
    build(t, g.rows.begin, g.rows.end, {}, {});
  }
  g.active = chosen;
  g.trees[chosen].used = masks_set_;
  refresh_path(main_, g.leaf, g.rows.begin, false);
}

void NeedTree::set_list(std::int64_t description_bytes) {
  whole_units_ = description_bytes / unit_;
  part_ = description_bytes % unit_;
}

std::int64_t NeedTree::need(std::int64_t key) const {
  const std::int64_t remainder = key & remainder_mask;
  const std::int64_t list =
      (part_ > 0 || remainder > 0 ? 1 : 0) + (remainder > unit_ - part_ ? 1 : 0);
  const std::int64_t more = whole_units_ > max_count - list ? max_count : whole_units_ + list;
  const std::int64_t units = key >> key_shift;
  return units > max_count - more ? max_count : units + more;
}

// Whether a record with this slack to the next needs no more than its own
// units for the next one: own * unit - next key >= D.
bool NeedTree::reaches(std::int64_t slack) const {
  if (slack == no_slack) {
    return false;
  }
  const std::int64_t remainder = remainder_mask - (slack & remainder_mask);
  const std::int64_t list =
      (part_ > 0 || remainder > 0 ? 1 : 0) + (remainder > unit_ - part_ ? 1 : 0);
  return (slack >> key_shift) >= whole_units_ + list;
}

std::optional<std::int64_t> NeedTree::least_term() const {
  if (!any()) {
    return std::nullopt;
  }
  return main_.nodes[1].least_term;
}

std::size_t NeedTree::memory_bytes() const {
  const auto tree_bytes = [](const Tree& t) {
    return t.nodes.capacity() * sizeof(Node) + t.block_first.capacity() * sizeof(std::uint32_t) +
           t.next_record.capacity();
  };
  std::size_t bytes = static_keys_.capacity() * sizeof(std::int64_t) +
                      terms_.capacity() * sizeof(std::int64_t) +
                      blocked_.capacity() * sizeof(std::int32_t) + flags_.capacity() +
                      entry_units_.capacity() * sizeof(std::uint32_t) + row_classes_.capacity() +
                      tree_bytes(main_) + leaf_groups_.capacity() * sizeof(std::uint32_t) +
                      groups_.capacity() * sizeof(GroupTrees);
  for (const GroupTrees& g : groups_) {
    for (const Tree& t : g.trees) {
      bytes += tree_bytes(t) + sizeof(Tree);
    }
  }
  return bytes;
}

}  // namespace velm
