// Which ranks of a fixed order are present, and the greatest row among the
// present ranks of any range of ranks.
//
// A bit per rank in 64-rank words; over the words a max tree of each
// word's greatest present row. Inserting is O(1) unless the word's greatest
// row grows (then up the tree while it grows); erasing is O(1) unless it
// was the word's greatest row (then the word is read again, and the tree
// updated up while it changes): O(log n) at worst, usually a word or two.
// Queries are O(log n): the two words at the ends of the range and one
// walk of the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velm {

class RankBits {
 public:
  // Over the ranks of `rows_by_rank` (read while this lives; rows below
  // 2^32 - 1), none present.
  void assign(std::span<const std::uint32_t> rows_by_rank);

  bool contains(std::size_t rank) const {
    return (words_[rank / word_bits] >> (rank % word_bits) & 1u) != 0;
  }
  // Both leave a rank as it is when it is already so.
  void insert(std::size_t rank);
  void erase(std::size_t rank);
  // None present, O(n / 64).
  void clear();
  bool empty() const { return count_ == 0; }

  // The highest present rank in [first, end) whose row is above `above`
  // (-1: any row).
  std::optional<std::size_t> highest(std::size_t first, std::size_t end, std::int64_t above) const;
  // The lowest present rank in [first, end).
  std::optional<std::size_t> lowest(std::size_t first, std::size_t end) const;
  // The greatest row of the present ranks in [first, end), or -1.
  std::int64_t max_row(std::size_t first, std::size_t end) const;

  std::size_t memory_bytes() const;

 private:
  static constexpr std::size_t word_bits = 64;

  std::uint32_t leaf(std::size_t word) const { return tree_[leaves_ + word]; }
  void refresh_word(std::size_t word);
  std::int64_t word_max(std::size_t word, std::uint64_t mask) const;
  std::optional<std::size_t> rightmost_above(std::size_t first_word, std::size_t end_word,
                                             std::uint32_t threshold) const;
  std::optional<std::size_t> leftmost_nonempty(std::size_t first_word, std::size_t end_word) const;
  std::optional<std::size_t> highest_in_word(std::size_t word, std::uint64_t mask,
                                             std::int64_t above) const;

  std::span<const std::uint32_t> rows_;
  std::vector<std::uint64_t> words_;
  // Leaves at leaves_ + word: the greatest present row of the word plus
  // one, 0 for none; inner node i is the max of 2i and 2i + 1.
  std::vector<std::uint32_t> tree_;
  std::vector<std::uint8_t> argmax_;  // the bit of that row in its word
  std::size_t leaves_ = 1;
  std::size_t count_ = 0;
};

}  // namespace velm
