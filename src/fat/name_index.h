// The names of one directory, each to the entry that holds it: an open
// hash table over one buffer of key bytes, so that indexing a directory of
// thousands of names costs a few allocations, not one per name.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm::fat {

class NameIndex {
 public:
  void clear();
  // Maps key to value unless the key is there already; false then.
  bool insert(std::string_view key, std::uint32_t value);
  std::optional<std::uint32_t> find(std::string_view key) const;
  // Forgets the key; false when it is not there.
  bool erase(std::string_view key);
  // Forgets every key that maps to value.
  void erase_value(std::uint32_t value);
  std::size_t size() const { return count_; }

 private:
  struct Cell {
    std::uint64_t hash = 0;
    std::uint32_t at = 0;  // of the key in keys_
    std::uint32_t length = 0;
    std::uint32_t value = empty;
  };
  static constexpr std::uint32_t empty = std::numeric_limits<std::uint32_t>::max();

  // The cell that holds key, or the empty one where it would go.
  std::size_t probe(std::string_view key, std::uint64_t hash) const;
  void grow();

  std::vector<Cell> cells_;  // a power of two of them, never more than half full
  std::string keys_;
  std::size_t count_ = 0;
};

}  // namespace velm::fat
