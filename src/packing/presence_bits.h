// Which places of a fixed order are present, and the first present place
// at or after any place (the last at or before it): a bit per place and,
// level by level, a bit per word below that is not empty. Every operation
// is O(log64 n).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velm {

class PresenceBits {
 public:
  // `places` places, none present.
  void assign(std::size_t places);
  void set(std::size_t place);
  void reset(std::size_t place);
  bool test(std::size_t place) const {
    return (levels_[0][place / word_bits] >> (place % word_bits) & 1U) != 0;
  }
  // The first present place at or after `place`, or size() when none is.
  std::size_t find_next(std::size_t place) const;
  // The last present place at or before `place` (< size()), or size() when none is.
  std::size_t find_prev(std::size_t place) const;
  std::size_t size() const { return places_; }
  std::size_t memory_bytes() const;

 private:
  static constexpr std::size_t word_bits = 64;
  std::size_t next_at(std::size_t level, std::size_t place) const;
  std::size_t prev_at(std::size_t level, std::size_t place) const;

  std::size_t places_ = 0;
  // levels_[0]: a bit per place; levels_[k + 1]: a bit per word of levels_[k] that is not 0.
  std::vector<std::vector<std::uint64_t>> levels_;
};

}  // namespace velm
