// The packing rule: which waiting file goes onto the disk in the drive next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "packing/file_table.h"

namespace velm {

// What the disk in the drive has room for.
struct Room {
  std::uint64_t unit = small_unit;     // 512 or 1024 bytes
  std::int64_t free_clusters = 0;      // as the disk reports them now
  std::int64_t description_bytes = 0;  // entry bytes counted on this disk so far
};

// One pass over the waiting rows. A file fits when its own units plus the
// whole projected size of this disk's description list (its own entry
// included), in units, is at most free_clusters; the first fitting file is
// picked, and a later one replaces the pick when that cost exceeds the
// pick's own units. nullopt when nothing fits. The rows marked in
// `passed_over` are left out (rows beyond its end are not passed over).
std::optional<std::size_t> select_next_file(const FileTable& table, const Room& room,
                                            const std::vector<bool>& passed_over = {});

// The bytes a disk leaves unused when nothing more fits.
constexpr std::uint64_t unused_bytes(const Room& room) {
  return static_cast<std::uint64_t>(room.free_clusters) * room.unit;
}

}  // namespace velm
