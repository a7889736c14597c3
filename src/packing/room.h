// What the disk in the drive has room for, as the packing rule counts it.
#pragma once

#include <cstdint>
#include <limits>

#include "packing/file_table.h"

namespace velm {

struct Room {
  std::uint64_t unit = small_unit;     // 512 or 1024 bytes
  std::int64_t free_clusters = 0;      // as the disk reports them now
  std::int64_t description_bytes = 0;  // entry bytes counted on this disk so far
};

// The room of a disk of clusters of that size with that many free, before
// any entry is counted; a count beyond the rule's integers is as good as
// endless.
constexpr Room disk_room(std::uint64_t bytes_per_cluster, std::uint64_t free_clusters) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return {packing_unit(bytes_per_cluster),
          static_cast<std::int64_t>(free_clusters < most ? free_clusters : most), 0};
}

// The bytes a disk leaves unused when nothing more fits.
constexpr std::uint64_t unused_bytes(const Room& room) {
  return static_cast<std::uint64_t>(room.free_clusters) * room.unit;
}

}  // namespace velm
