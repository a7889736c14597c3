// The file table: one row per path word, in command-line order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velm {

struct Description {
  std::int64_t description_length = 0;  // characters of the entry plus one; 0 = no entry
  std::string description;              // the entry; empty when there is none
};

// Three parallel arrays; -1 in both size columns means not found, or placed.
struct FileTable {
  std::vector<std::int64_t> kb_units;      // size in 1024-byte units, rounded up
  std::vector<std::int64_t> sector_units;  // size in 512-byte units, rounded up
  std::vector<Description> descriptions;
};

// Integer quotient, plus one when there is a remainder.
constexpr std::uint64_t round_up(std::uint64_t bytes, std::uint64_t unit) {
  return bytes / unit + (bytes % unit != 0 ? 1 : 0);
}

// Bytes of the unit a disk is packed in: 512 when its clusters are 512
// bytes long, 1024 otherwise.
constexpr std::uint64_t unit_bytes(bool cluster_is_512) { return cluster_is_512 ? 512 : 1024; }

}  // namespace velm
