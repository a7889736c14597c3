// The floppy formats velm writes, laid out as mformat lays them out.
#pragma once

#include <cstdint>
#include <span>

namespace velm::fat {

inline constexpr std::uint32_t sector_bytes = 512;
inline constexpr std::uint32_t directory_entry_bytes = 32;
// Every format of the table has these; images made elsewhere may differ.
inline constexpr std::uint32_t format_reserved_sectors = 1;
inline constexpr std::uint32_t format_fat_count = 2;

struct Geometry {
  unsigned kb = 0;  // capacity in KiB, the name of the format
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t clusters = 0;  // data clusters
  std::uint32_t root_entries = 0;
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t sectors_per_track = 0;
  std::uint32_t heads = 0;
  std::uint8_t media = 0;  // media descriptor byte

  bool operator==(const Geometry&) const = default;
};

// Sectors before the data area: the reserved sectors (the boot sector
// first), the FATs and the root directory, whose entries fill whole sectors.
constexpr std::uint32_t sectors_before_data(std::uint32_t reserved_sectors, std::uint32_t fat_count,
                                            std::uint32_t sectors_per_fat,
                                            std::uint32_t root_entries) {
  return reserved_sectors + fat_count * sectors_per_fat +
         root_entries * directory_entry_bytes / sector_bytes;
}

// Where the data area of a format begins. A blank image holds zeros from
// there on.
constexpr std::uint32_t data_start_sector(const Geometry& g) {
  return sectors_before_data(format_reserved_sectors, format_fat_count, g.sectors_per_fat,
                             g.root_entries);
}

// Every format, smallest first.
std::span<const Geometry> floppy_formats();
// The format of that capacity; nullptr when there is none.
const Geometry* floppy_format(unsigned kb);

}  // namespace velm::fat
