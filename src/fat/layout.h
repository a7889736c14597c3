// Where the parts of a FAT12 volume lie, as its boot sector says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fat/fat12.h"
#include "fat/geometry.h"
#include "result/result.h"

namespace velm::fat {

struct Layout {
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;
  std::uint32_t fat_count = 0;
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t sectors_per_track = 0;
  std::uint32_t heads = 0;
  std::uint8_t media = 0;
  std::uint32_t clusters = 0;  // data clusters, numbered from first_cluster

  bool operator==(const Layout&) const = default;

  std::uint32_t cluster_bytes() const { return sectors_per_cluster * sector_bytes; }
  std::size_t fat_offset(std::uint32_t copy) const {
    return std::size_t{reserved_sectors + copy * sectors_per_fat} * sector_bytes;
  }
  std::size_t root_offset() const { return fat_offset(fat_count); }
  std::uint32_t data_sector() const {
    return sectors_before_data(reserved_sectors, fat_count, sectors_per_fat, root_entries);
  }
  std::size_t data_offset() const { return std::size_t{data_sector()} * sector_bytes; }
  std::size_t cluster_offset(std::uint32_t cluster) const {
    return data_offset() + std::size_t{cluster - first_cluster} * cluster_bytes();
  }
  // Clusters needed for a file of that many bytes.
  std::uint32_t clusters_for(std::uint32_t bytes) const {
    return static_cast<std::uint32_t>((std::uint64_t{bytes} + cluster_bytes() - 1) /
                                      cluster_bytes());
  }
};

// The layout of a format of the table.
Layout layout_of(const Geometry& geometry);
// The layout a boot sector describes; EINVAL when it is no FAT12 volume that
// fits in the image.
Result<Layout> read_layout(std::span<const std::uint8_t> image);
// The capacity of the table format with this layout, or 0 when none has it.
unsigned format_kb(const Layout& layout);

}  // namespace velm::fat
