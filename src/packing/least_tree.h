// Values at places of a fixed order, and the first place at or after any
// place whose value is at most a bound: a segment tree of the least value
// of each range. set() and first_at_most() are O(log n).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace velm {

class LeastTree {
 public:
  static constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();

  // `places` places, each of value `none`.
  void assign(std::size_t places);
  void set(std::size_t place, std::int64_t value);
  std::int64_t at(std::size_t place) const { return least_[leaves_ + place]; }
  // The first place at or after `place` whose value is at most `bound`, or size() when none is.
  std::size_t first_at_most(std::size_t place, std::int64_t bound) const;
  std::size_t size() const { return places_; }
  std::size_t memory_bytes() const { return least_.capacity() * sizeof(std::int64_t); }

 private:
  std::size_t places_ = 0;
  std::size_t leaves_ = 1;  // a power of two: node n has children 2n and 2n + 1
  std::vector<std::int64_t> least_;
};

}  // namespace velm
