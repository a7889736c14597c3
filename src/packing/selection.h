// The packing rule: which waiting file goes onto the disk in the drive next.
#pragma once

#include <cstdint>

#include "driver/run_state.h"
#include "platform/platform.h"

namespace velm {

// One pass over the file table. A file fits when its own units plus the
// whole projected size of this disk's description list (its own entry
// included), in units, is at most free_clusters; the first fitting file is
// picked, and a later one replaces the pick when that cost exceeds the
// pick's own units. The pick's entry is appended to the target's list and
// its row marked placed; chosen is its row. When nothing fits, chosen is -1,
// last_unused gets the free bytes of the disk and the result is false.
bool select_next_file(RunState& run, Platform& platform, bool cluster_is_512,
                      std::int64_t free_clusters, std::int64_t& chosen);

}  // namespace velm
