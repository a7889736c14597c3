// The packing rule: which waiting file goes onto the disk in the drive next,
// as one plain pass over the rows. The disk loop asks PackingPlan, whose
// index gives the same row without the pass; this pass is the reference it
// is checked against by the tests, the fuzz targets and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "packing/file_table.h"
#include "packing/room.h"

namespace velm {

// One pass over the waiting rows. A file fits when its own units plus the
// whole projected size of this disk's description list (its own entry
// included), in units, is at most free_clusters; the first fitting file is
// picked, and a later one replaces the pick when that cost exceeds the
// pick's own units. nullopt when nothing fits. The rows marked in
// `passed_over` are left out (rows beyond its end are not passed over).
std::optional<std::size_t> select_next_file(const FileTable& table, const Room& room,
                                            const std::vector<bool>& passed_over = {});

}  // namespace velm
