#include "fat/name_index.h"

#include <functional>

namespace velm::fat {
namespace {

constexpr std::size_t first_cells = 16;

}  // namespace

void NameIndex::clear() {
  cells_.clear();
  keys_.clear();
  count_ = 0;
}

std::size_t NameIndex::probe(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = cells_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Cell& cell = cells_[i];
    if (cell.value == empty ||
        (cell.hash == hash && std::string_view(keys_).substr(cell.at, cell.length) == key)) {
      return i;
    }
  }
}

void NameIndex::grow() {
  std::vector<Cell> old = std::move(cells_);
  cells_.assign(old.empty() ? first_cells : old.size() * 2, Cell{});
  const std::size_t mask = cells_.size() - 1;
  for (const Cell& cell : old) {
    if (cell.value == empty) {
      continue;
    }
    // The keys are known to differ, so the first empty cell will do; the wider mask may change
    // where a key starts.
    std::size_t i = cell.hash & mask;
    while (cells_[i].value != empty) {
      i = (i + 1) & mask;
    }
    cells_[i] = cell;
  }
}

// value must not be the largest 32-bit number, which marks a cell as empty.
bool NameIndex::insert(std::string_view key, std::uint32_t value) {
  // With 16 cells the ninth key grows the table, as 18 > 16; with none, the first key does, as 2 >
  // 0.
  if ((count_ + 1) * 2 > cells_.size()) {
    grow();
  }
  const std::uint64_t hash = std::hash<std::string_view>{}(key);
  Cell& cell = cells_[probe(key, hash)];
  if (cell.value != empty) {
    return false;
  }
  cell = Cell{.hash = hash,
              .at = static_cast<std::uint32_t>(keys_.size()),
              .length = static_cast<std::uint32_t>(key.size()),
              .value = value};
  keys_ += key;
  ++count_;
  return true;
}

std::optional<std::uint32_t> NameIndex::find(std::string_view key) const {
  // Without cells the mask in probe() would wrap round and the search would read outside the
  // vector.
  if (count_ == 0) {
    return std::nullopt;
  }
  const Cell& cell = cells_[probe(key, std::hash<std::string_view>{}(key))];
  if (cell.value == empty) {
    return std::nullopt;
  }
  return cell.value;
}

bool NameIndex::erase(std::string_view key) {
  if (count_ == 0) {
    return false;
  }
  std::size_t hole = probe(key, std::hash<std::string_view>{}(key));
  if (cells_[hole].value == empty) {
    return false;
  }
  // The cells after it that a probe reaches only through it move back into it.
  const std::size_t mask = cells_.size() - 1;
  for (std::size_t next = (hole + 1) & mask; cells_[next].value != empty;
       next = (next + 1) & mask) {
    const std::size_t home = cells_[next].hash & mask;
    const bool reached_past_hole =
        hole < next ? home <= hole || home > next : home <= hole && home > next;
    if (reached_past_hole) {
      cells_[hole] = cells_[next];
      hole = next;
    }
  }
  cells_[hole] = Cell{};
  --count_;
  return true;
}

void NameIndex::erase_value(std::uint32_t value) {
  std::vector<std::string> keys;
  for (const Cell& cell : cells_) {
    if (cell.value == value) {
      keys.push_back(keys_.substr(cell.at, cell.length));
    }
  }
  for (const std::string& key : keys) {
    erase(key);
  }
}

}  // namespace velm::fat
