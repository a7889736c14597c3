// FAT12 cluster numbers and table entry values.
#pragma once

#include <cstdint>
#include <span>

namespace velm::fat {

inline constexpr std::uint32_t first_cluster = 2;  // entries 0 and 1 hold the media byte and marks
inline constexpr std::uint32_t max_fat12_clusters = 4084;
// Any other value, 0xFF7 for a bad cluster among them, marks a cluster in use.
inline constexpr std::uint16_t free_cluster = 0;
inline constexpr std::uint16_t end_of_chain = 0xFFF;  // what we write; 0xFF8 and up all end a chain
inline constexpr std::uint16_t fat12_entry_mask = 0xFFF;
inline constexpr std::uint16_t media_entry_high = 0xF00;  // entry 0 is this plus the media byte

// Bytes that a FAT12 table of that many entries takes.
constexpr std::uint32_t fat12_bytes(std::uint32_t entries) { return (entries * 3 + 1) / 2; }
// Offset of entry n's first byte in its table; the entry spans two bytes.
constexpr std::uint32_t fat12_entry_offset(std::uint32_t n) { return n * 3 / 2; }

// Entry n of a table; an even entry takes a byte and the low half of the
// next, an odd one the high half of a byte and the next byte.
inline std::uint16_t read_fat12_entry(std::span<const std::uint8_t> table, std::uint32_t n) {
  const std::uint32_t at = fat12_entry_offset(n);
  const std::uint16_t pair = static_cast<std::uint16_t>(table[at] | table[at + 1] << 8);
  return n % 2 == 0 ? pair & fat12_entry_mask : pair >> 4;
}

// Sets entry n, keeping the half byte that belongs to its neighbour.
inline void write_fat12_entry(std::span<std::uint8_t> table, std::uint32_t n, std::uint16_t value) {
  const std::uint32_t at = fat12_entry_offset(n);
  if (n % 2 == 0) {
    table[at] = static_cast<std::uint8_t>(value);
    table[at + 1] = static_cast<std::uint8_t>((table[at + 1] & 0xF0) | (value >> 8 & 0x0F));
  } else {
    table[at] = static_cast<std::uint8_t>((table[at] & 0x0F) | (value << 4 & 0xF0));
    table[at + 1] = static_cast<std::uint8_t>(value >> 4);
  }
}

}  // namespace velm::fat
