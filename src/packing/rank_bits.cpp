/*
 * Keeps a set of ranks as bits in words and answers range queries on it by rank order and by the
 * row each rank stands for. Above the words lies a binary tree in an array, whose nodes hold the
 * greatest present row plus one, with 0 for an empty subtree. insert() and erase() keep bits, tree
 * and each word's position of its greatest row in step. The queries handle the partly covered
 * words at the ends with masks and leave the whole words between them to the tree. assign() must
 * come first, as it sizes everything.
 */
#include "packing/rank_bits.h"

#include <algorithm>
#include <array>
#include <bit>

namespace velm {

namespace {

constexpr std::uint64_t all_bits = ~std::uint64_t{0};

// The bits from `from` (< 64) up.
constexpr std::uint64_t bits_from(std::size_t from) { return all_bits << from; }
// The bits below `to` (<= 64).
constexpr std::uint64_t bits_below(std::size_t to) {
  // Shifting a 64-bit value by 64 is undefined in C++, so the full word is handled apart.
  return to >= 64 ? all_bits : (std::uint64_t{1} << to) - 1;
}

}  // namespace

// Keeps only a view of the rows, so they must outlive its use here. Each row must be below 2^32 -
// 1, or row + 1 would wrap to the 0 that means empty.
void RankBits::assign(std::span<const std::uint32_t> rows_by_rank) {
  rows_ = rows_by_rank;
  const std::size_t words = (rows_.size() + word_bits - 1) / word_bits;
  // A power of two puts all leaves on one level: node 1 is the root, n has the children 2n and 2n
  // + 1, and node 0 stays unused. Three words get 4 leaves, nodes 4 to 7, and node 7 stays 0.
  leaves_ = std::bit_ceil(std::max<std::size_t>(words, 1));
  words_.assign(words, 0);
  tree_.assign(2 * leaves_, 0);
  argmax_.assign(words, 0);
  count_ = 0;
}

void RankBits::insert(std::size_t rank) {
  const std::size_t word = rank / word_bits;
  const std::uint64_t bit = std::uint64_t{1} << (rank % word_bits);
  // A repeated insert must not count twice.
  if ((words_[word] & bit) != 0) {
    return;
  }
  words_[word] |= bit;
  ++count_;
  const std::uint32_t value = rows_[rank] + 1;
  std::size_t node = leaves_ + word;
  if (tree_[node] >= value) {
    return;
  }
  argmax_[word] = static_cast<std::uint8_t>(rank % word_bits);
  // Stops at the first ancestor that is already as great, since those above it are at least as
  // great again.
  for (; node != 0 && tree_[node] < value; node /= 2) {
    tree_[node] = value;
  }
}

void RankBits::erase(std::size_t rank) {
  const std::size_t word = rank / word_bits;
  const std::uint64_t bit = std::uint64_t{1} << (rank % word_bits);
  if ((words_[word] & bit) == 0) {
    return;
  }
  // The bit goes before refresh_word(), which finds the new maximum from the bits that remain.
  words_[word] &= ~bit;
  --count_;
  if (argmax_[word] == rank % word_bits) {
    refresh_word(word);
  }
}

void RankBits::refresh_word(std::size_t word) {
  std::uint32_t best = 0;
  std::uint8_t at = 0;
  for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1) {
    const auto b = static_cast<std::size_t>(std::countr_zero(bits));
    const std::uint32_t value = rows_[word * word_bits + b] + 1;
    if (value > best) {
      best = value;
      at = static_cast<std::uint8_t>(b);
    }
  }
  // An emptied word gets position 0 and leaf 0; the next insert overwrites both.
  argmax_[word] = at;
  std::size_t node = leaves_ + word;
  tree_[node] = best;
  for (node /= 2; node != 0; node /= 2) {
    const std::uint32_t value = std::max(tree_[2 * node], tree_[2 * node + 1]);
    // An unchanged node leaves all its ancestors unchanged too.
    if (tree_[node] == value) {
      break;
    }
    tree_[node] = value;
  }
}

// The positions in argmax_ may stay stale: a cleared leaf is 0, so the first insert into its word
// writes a new position.
void RankBits::clear() {
  if (count_ == 0) {
    return;
  }
  std::fill(words_.begin(), words_.end(), 0);
  std::fill(tree_.begin(), tree_.end(), 0);
  count_ = 0;
}

std::int64_t RankBits::word_max(std::size_t word, std::uint64_t mask) const {
  const std::uint64_t bits = words_[word] & mask;
  if (bits == 0) {
    return -1;
  }
  // The word's greatest row lies within the mask, so the leaf answers without a scan.
  if ((mask >> argmax_[word] & 1u) != 0) {
    return static_cast<std::int64_t>(leaf(word)) - 1;
  }
  std::int64_t best = -1;
  for (std::uint64_t left = bits; left != 0; left &= left - 1) {
    const auto b = static_cast<std::size_t>(std::countr_zero(left));
    best = std::max<std::int64_t>(best, rows_[word * word_bits + b]);
  }
  return best;
}

std::optional<std::size_t> RankBits::highest_in_word(std::size_t word, std::uint64_t mask,
                                                     std::int64_t above) const {
  // The leaf covers the whole word, not just the mask, so passing this test does not promise a
  // result; the scan below may still find none.
  if (static_cast<std::int64_t>(leaf(word)) - 1 <= above) {
    return std::nullopt;
  }
  for (std::uint64_t bits = words_[word] & mask; bits != 0;) {
    const auto b = static_cast<std::size_t>(63 - std::countl_zero(bits));
    const std::size_t rank = word * word_bits + b;
    if (static_cast<std::int64_t>(rows_[rank]) > above) {
      return rank;
    }
    bits &= ~(std::uint64_t{1} << b);
  }
  return std::nullopt;
}

// The last word in [first_word, end_word) whose greatest row + 1 exceeds
// `threshold`: the nodes covering the range, right to left, and a walk
// down the first that does.
std::optional<std::size_t> RankBits::rightmost_above(std::size_t first_word, std::size_t end_word,
                                                     std::uint32_t threshold) const {
  std::array<std::size_t, 64> left_nodes;
  std::size_t lefts = 0;
  std::size_t found = 0;
  // With 8 leaves and words 1 to 6, this tests nodes 14 and 6 at once and sets 9 and 5 aside, to
  // be tested as 5, then 9. That order runs strictly right to left.
  for (std::size_t l = first_word + leaves_, r = end_word + leaves_; l < r && found == 0;
       l /= 2, r /= 2) {
    // The decrement happens for every odd r, whether or not the node passes the threshold.
    if ((r & 1u) != 0 && tree_[--r] > threshold) {
      found = r;
    }
    if ((l & 1u) != 0) {
      left_nodes[lefts++] = l++;
    }
  }
  while (found == 0 && lefts != 0) {
    const std::size_t node = left_nodes[--lefts];
    if (tree_[node] > threshold) {
      found = node;
    }
  }
  if (found == 0) {
    return std::nullopt;
  }
  while (found < leaves_) {
    // If the right child does not exceed the threshold, the left one must, as the parent is the
    // greater of the two.
    found = tree_[2 * found + 1] > threshold ? 2 * found + 1 : 2 * found;
  }
  return found - leaves_;
}

// Mirrors rightmost_above(): left nodes are tested at once, and right ones wait until the last one
// added, the leftmost, is tested first.
std::optional<std::size_t> RankBits::leftmost_nonempty(std::size_t first_word,
                                                       std::size_t end_word) const {
  std::array<std::size_t, 64> right_nodes;
  std::size_t rights = 0;
  std::size_t found = 0;
  for (std::size_t l = first_word + leaves_, r = end_word + leaves_; l < r && found == 0;
       l /= 2, r /= 2) {
    if ((l & 1u) != 0 && tree_[l++] != 0) {
      found = l - 1;
    }
    if ((r & 1u) != 0) {
      right_nodes[rights++] = --r;
    }
  }
  while (found == 0 && rights != 0) {
    const std::size_t node = right_nodes[--rights];
    if (tree_[node] != 0) {
      found = node;
    }
  }
  if (found == 0) {
    return std::nullopt;
  }
  while (found < leaves_) {
    found = tree_[2 * found] != 0 ? 2 * found : 2 * found + 1;
  }
  return found - leaves_;
}

std::optional<std::size_t> RankBits::highest(std::size_t first, std::size_t end,
                                             std::int64_t above) const {
  if (first >= end) {
    return std::nullopt;
  }
  const std::size_t first_word = first / word_bits;
  const std::size_t last_word = (end - 1) / word_bits;
  // The count of ranks in the last word is 1 to 64, never 0, because the word is taken from end -
  // 1.
  const std::uint64_t last_mask = bits_below(end - last_word * word_bits);
  if (first_word == last_word) {
    return highest_in_word(first_word, last_mask & bits_from(first % word_bits), above);
  }
  if (const auto rank = highest_in_word(last_word, last_mask, above)) {
    return rank;
  }
  // Nodes hold row + 1, so row > above becomes node > above + 1. An `above` of -1 gives 0 and
  // accepts any present rank; anything lower would wrap in the cast.
  const auto threshold = static_cast<std::uint32_t>(above + 1);
  if (const auto word = rightmost_above(first_word + 1, last_word, threshold)) {
    return highest_in_word(*word, all_bits, above);
  }
  return highest_in_word(first_word, bits_from(first % word_bits), above);
}

std::optional<std::size_t> RankBits::lowest(std::size_t first, std::size_t end) const {
  if (first >= end) {
    return std::nullopt;
  }
  const std::size_t first_word = first / word_bits;
  const std::size_t last_word = (end - 1) / word_bits;
  const std::uint64_t first_mask = bits_from(first % word_bits);
  const std::uint64_t last_mask = bits_below(end - last_word * word_bits);
  const auto lowest_bit = [&](std::size_t word, std::uint64_t mask) -> std::optional<std::size_t> {
    const std::uint64_t bits = words_[word] & mask;
    if (bits == 0) {
      return std::nullopt;
    }
    return word * word_bits + static_cast<std::size_t>(std::countr_zero(bits));
  };
  if (first_word == last_word) {
    return lowest_bit(first_word, first_mask & last_mask);
  }
  // The words are tried from left to right, so the first hit is the lowest rank.
  if (const auto rank = lowest_bit(first_word, first_mask)) {
    return rank;
  }
  if (const auto word = leftmost_nonempty(first_word + 1, last_word)) {
    return lowest_bit(*word, all_bits);
  }
  return lowest_bit(last_word, last_mask);
}

std::int64_t RankBits::max_row(std::size_t first, std::size_t end) const {
  if (first >= end) {
    return -1;
  }
  const std::size_t first_word = first / word_bits;
  const std::size_t last_word = (end - 1) / word_bits;
  const std::uint64_t first_mask = bits_from(first % word_bits);
  const std::uint64_t last_mask = bits_below(end - last_word * word_bits);
  if (first_word == last_word) {
    return word_max(first_word, first_mask & last_mask);
  }
  std::int64_t best = std::max(word_max(first_word, first_mask), word_max(last_word, last_mask));
  std::uint32_t inner = 0;
  // A maximum does not depend on order, so the covering nodes are merged as they come.
  // Neighbouring end words leave l equal to r, and inner stays 0, which counts as -1 below.
  for (std::size_t l = first_word + 1 + leaves_, r = last_word + leaves_; l < r; l /= 2, r /= 2) {
    if ((l & 1u) != 0) {
      inner = std::max(inner, tree_[l++]);
    }
    if ((r & 1u) != 0) {
      inner = std::max(inner, tree_[--r]);
    }
  }
  return std::max(best, static_cast<std::int64_t>(inner) - 1);
}

// Counts reserved capacity, without the rows, which belong to the caller.
std::size_t RankBits::memory_bytes() const {
  return words_.capacity() * sizeof(std::uint64_t) + tree_.capacity() * sizeof(std::uint32_t) +
         argmax_.capacity() * sizeof(std::uint8_t);
}

}  // namespace velm
