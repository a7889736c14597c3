// What the packing rule sees of a folder of a FAT disk, from what the FAT
// model (written or counted) says of it.
#pragma once

#include <cstdint>

#include "costs/folder_costs.h"
#include "fat/folder_room.h"
#include "packing/folder_tree.h"

namespace velm {

// A folder that is on the disk, with `entry_slots` entries in its clusters.
inline FolderRoom room_on_disk(const fat::FolderRoom& room, bool has_list,
                               std::uint32_t entry_slots) {
  return FolderRoom{.exists = true,
                    .has_list = has_list,
                    .longest_free_run = room.longest_run,
                    .free_at_end = room.tail,
                    .entries_per_cluster = room.entries_per_cluster,
                    .fixed_size = room.root,
                    .may_grow_by = costs::growth_left(entry_slots)};
}

}  // namespace velm
