// What a run cut off between two writes (a kill, a loss of power) leaves on
// a volume, cleared: the writes of a change come in an order after which
// only this can be left (see volume.h), and all of it is what fsck.fat -a
// repairs without losing a file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fat/write_log.h"
#include "result/result.h"

namespace velm::fat {

// Clears in the image: long-name entries that lead to no short entry of their name (freed), a
// file's chain longer than its size (cut to it), clusters marked in use that no chain reaches
// (freed), and FAT copies that differ from the first (made the first). Returns the writes that
// bring the image on its disk to this, in an order after which a cut between two of them leaves
// only what this clears again; none when there is nothing to clear. Changes nothing, and fails,
// when the volume is damaged otherwise (EUCLEAN: a chain that leaves the data clusters, loops,
// meets another or is too short for its file) or is no FAT12 volume (read_layout's error).
Result<std::vector<WriteStep>> clear_half_made(std::span<std::uint8_t> image);

}  // namespace velm::fat
