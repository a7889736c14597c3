// The need tree's questions: the rule's pick when every row fits, by the
// records and their slacks, and the walks near a disk's end. A block of
// the main tree that stands for a group asks the group's tree of its mask,
// below the adds kept above the block and at it.
#include "packing/need_tree.h"

namespace velm {

// In the frame of the children: the left half's records whose keys reach
// the right half's greatest, their slacks and the step into the right half.
void NeedTree::refresh_slack(const Tree& t, std::size_t node) const {
  const Node& l = t.nodes[2 * node];
  const Node& r = t.nodes[2 * node + 1];
  const Node& n = t.nodes[node];
  n.slack = no_slack;
  n.stale = 0;
  if (l.blocked == no_rows || l.blocked != r.blocked) {
    return;
  }
  const Walk inside = walk(t, 2 * node, Lazy{}, l.blocked, r.top);
  if (inside.last) {
    n.slack = std::max(inside.best, slack_to(*inside.last, r.top)) - shifted(n.add_term);
  }
}

std::int64_t NeedTree::slack(const Tree& t, std::size_t node) const {
  if (t.nodes[node].stale != 0) {
    refresh_slack(t, node);
  }
  return t.nodes[node].slack;
}

// The greatest slack between consecutive records of the node's rows at
// `tier` whose keys reach `floor`, and the last of them (true keys: `above`
// adds the nodes' adds above it).
NeedTree::Walk NeedTree::walk(const Tree& t, std::size_t node, Lazy above, std::int32_t tier,
                              std::int64_t floor) const {
  Walk found;
  while (at(t, node, above, tier) && top_of(t, node, above) >= floor) {
    const Lazy below = above.below(t.nodes[node]);
    if (node >= t.leaves) {
      if (const std::uint32_t g = group_at(t, node); g != no_group) {
        const Walk inside = walk(active(g), 1, below, tier, floor);
        found.best = std::max(found.best, inside.best);
        found.last = inside.last;
        return found;
      }
      // The block's records from its first, while their keys reach the floor.
      const std::size_t first = block_begin(t, node);
      std::size_t r = t.nodes[node].first_top;
      for (;;) {
        found.last = r;
        const std::uint8_t next = t.next_record[r - t.first_row];
        if (next == no_record) {
          break;
        }
        const std::int64_t key = key_of(t, first + next, below);
        if (key < floor) {
          break;
        }
        found.best = std::max(found.best, slack_to(r, key));
        r = first + next;
      }
      return found;
    }
    const std::size_t right = 2 * node + 1;
    if (at(t, right, below, tier) && top_of(t, right, below) >= floor) {
      const std::int64_t left = slack(t, node);
      if (left != no_slack) {
        found.best = std::max(found.best, left - shifted(above.term));
      }
      node = right;
    } else {
      node = 2 * node;
    }
    above = below;
  }
  return found;
}

bool NeedTree::all_fit(std::int64_t cap) const { return any() && need(main_.nodes[1].top) <= cap; }

std::size_t NeedTree::pick_of_all() const {
  // The first record, the first row of the greatest key, is the pick when
  // it has no entry and no term on a disk with no list so far: nothing
  // after it needs more than it has.
  const std::size_t first = main_.nodes[1].first_top;
  if (whole_units_ == 0 && part_ == 0 && (flags_[first] & bare_flag) != 0 &&
      (main_.nodes[1].top >> key_shift) == (static_keys_[first] >> key_shift)) {
    return first;
  }
  return *find(main_, 1, Lazy{}, no_key, std::nullopt);
}

// The first record of the node's rows asked whose keys reach `floor` that
// needs no more than its own units for the next record: the next of the
// node's, or `next` after its last (none: the last row is the pick).
std::optional<std::size_t> NeedTree::find(const Tree& t, std::size_t node, Lazy above,
                                          std::int64_t floor,
                                          std::optional<std::int64_t> next) const {
  for (;;) {
    if (!at(t, node, above, 0) || top_of(t, node, above) < floor) {
      return std::nullopt;
    }
    const Lazy below = above.below(t.nodes[node]);
    if (node >= t.leaves) {
      if (const std::uint32_t g = group_at(t, node); g != no_group) {
        return find(active(g), 1, below, floor, next);
      }
      // The block's records from its first, while their keys reach the
      // floor; after the last of those comes `next`.
      const std::size_t first = block_begin(t, node);
      for (std::size_t r = t.nodes[node].first_top;;) {
        const std::uint8_t index = t.next_record[r - t.first_row];
        const std::int64_t key = index != no_record ? key_of(t, first + index, below) : no_key;
        const bool inside = index != no_record && key >= floor;
        if (inside ? reaches(slack_to(r, key)) : !next || reaches(slack_to(r, *next))) {
          return r;
        }
        if (!inside) {
          return std::nullopt;
        }
        r = first + index;
      }
    }
    const std::size_t right = 2 * node + 1;
    if (at(t, right, below, 0) && top_of(t, right, below) >= floor) {
      std::int64_t left = slack(t, node);
      if (left != no_slack) {
        left -= shifted(above.term);
      }
      if (reaches(left)) {
        const std::int64_t right_top = top_of(t, right, below);
        next = right_top;
        floor = right_top;
        node = 2 * node;
      } else {
        node = right;
      }
    } else {
      node = 2 * node;
    }
    above = below;
  }
}

std::optional<std::int64_t> NeedTree::greatest(std::int64_t cap, std::int64_t after) const {
  std::int64_t best = -1;
  greatest_in(main_, 1, 0, main_.leaves, Lazy{}, cap, after, best);
  if (best < 0) {
    return std::nullopt;
  }
  return best;
}

void NeedTree::greatest_in(const Tree& t, std::size_t node, std::size_t low_block,
                           std::size_t high_block, Lazy above, std::int64_t cap, std::int64_t after,
                           std::int64_t& best) const {
  const std::size_t first = t.block_first[low_block];
  const std::size_t stop = t.block_first[high_block];
  if (best == cap || static_cast<std::int64_t>(stop) <= after + 1 || !at(t, node, above, 0)) {
    return;
  }
  const std::int64_t top = need(top_of(t, node, above));
  if (top <= best || need(t.nodes[node].low + shifted(above.term)) > cap) {
    return;
  }
  if (top <= cap && static_cast<std::int64_t>(first) > after) {
    best = top;
    return;
  }
  const Lazy below = above.below(t.nodes[node]);
  if (node >= t.leaves) {
    if (const std::uint32_t g = group_at(t, node); g != no_group) {
      const Tree& inside = active(g);
      greatest_in(inside, 1, 0, inside.leaves, below, cap, after, best);
      return;
    }
    const auto from = static_cast<std::size_t>(
        std::max<std::int64_t>(static_cast<std::int64_t>(first), after + 1));
    for (std::size_t r = from; r < stop; ++r) {
      if (asked(t, r, below, 0)) {
        const std::int64_t n = need(key_of(t, r, below));
        if (n <= cap && n > best) {
          best = n;
        }
      }
    }
    return;
  }
  const std::size_t middle = low_block + (high_block - low_block) / 2;
  greatest_in(t, 2 * node + 1, middle, high_block, below, cap, after, best);
  greatest_in(t, 2 * node, low_block, middle, below, cap, after, best);
}

std::optional<NeedTree::Level> NeedTree::last_of(std::int64_t low, std::int64_t high,
                                                 std::int64_t after) const {
  Level found{-1, 0};
  if (!last_in(main_, 1, 0, main_.leaves, Lazy{}, low, high, after, found)) {
    return std::nullopt;
  }
  return found;
}

bool NeedTree::last_in(const Tree& t, std::size_t node, std::size_t low_block,
                       std::size_t high_block, Lazy above, std::int64_t low, std::int64_t high,
                       std::int64_t after, Level& found) const {
  const std::size_t first = t.block_first[low_block];
  const std::size_t stop = t.block_first[high_block];
  if (static_cast<std::int64_t>(stop) <= after + 1 || !at(t, node, above, 0) ||
      need(top_of(t, node, above)) < low || need(t.nodes[node].low + shifted(above.term)) > high) {
    return false;
  }
  const Lazy below = above.below(t.nodes[node]);
  if (node >= t.leaves) {
    if (const std::uint32_t g = group_at(t, node); g != no_group) {
      const Tree& inside = active(g);
      return last_in(inside, 1, 0, inside.leaves, below, low, high, after, found);
    }
    const auto from = static_cast<std::size_t>(
        std::max<std::int64_t>(static_cast<std::int64_t>(first), after + 1));
    for (std::size_t r = stop; r-- > from;) {
      if (asked(t, r, below, 0)) {
        const std::int64_t n = need(key_of(t, r, below));
        if (n >= low && n <= high) {
          found = {n, r};
          return true;
        }
      }
    }
    return false;
  }
  const std::size_t middle = low_block + (high_block - low_block) / 2;
  return last_in(t, 2 * node + 1, middle, high_block, below, low, high, after, found) ||
         last_in(t, 2 * node, low_block, middle, below, low, high, after, found);
}

std::optional<std::size_t> NeedTree::first_bare(std::int64_t units, std::int64_t after) const {
  std::size_t found = 0;
  if (!bare_in(main_, 1, 0, main_.leaves, Lazy{}, units, after, found)) {
    return std::nullopt;
  }
  return found;
}

bool NeedTree::bare_in(const Tree& t, std::size_t node, std::size_t low_block,
                       std::size_t high_block, Lazy above, std::int64_t units, std::int64_t after,
                       std::size_t& found) const {
  const std::size_t first = t.block_first[low_block];
  const std::size_t stop = t.block_first[high_block];
  const Node& n = t.nodes[node];
  if (static_cast<std::int64_t>(stop) <= after + 1 || !at(t, node, above, 0) ||
      n.bare_term == no_bare || n.bare_term + above.term != 0 || n.bare_units < units) {
    return false;
  }
  const Lazy below = above.below(n);
  if (node >= t.leaves) {
    if (const std::uint32_t g = group_at(t, node); g != no_group) {
      const Tree& inside = active(g);
      return bare_in(inside, 1, 0, inside.leaves, below, units, after, found);
    }
    const auto from = static_cast<std::size_t>(
        std::max<std::int64_t>(static_cast<std::int64_t>(first), after + 1));
    for (std::size_t r = from; r < stop; ++r) {
      if (asked(t, r, below, 0) && (flags_[r] & bare_flag) != 0 &&
          terms_[r] + extra_term(t, r) + below.term == 0 &&
          (static_keys_[r] >> key_shift) == units) {
        found = r;
        return true;
      }
    }
    return false;
  }
  const std::size_t middle = low_block + (high_block - low_block) / 2;
  return bare_in(t, 2 * node, low_block, middle, below, units, after, found) ||
         bare_in(t, 2 * node + 1, middle, high_block, below, units, after, found);
}

}  // namespace velm
