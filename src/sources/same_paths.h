// Sources of a run with -r that a FAT disk takes for one path: two folders,
// two files or a file and a folder whose names FAT folds alike in one folder
// of the disk (Foo and foo), or one name that two source folders bring into
// the same place (a/src and b/src, both src). velm keeps each on disks of its
// own where they would meet, but a reader that merges the disks merges them.
#pragma once

#include "sources/sources.h"

namespace velm {

// A warning for each such pair, the first of each name with each later one, in the order of
// the rows and folders; their count.
std::size_t name_same_paths(Sources& sources);

// The most characters of folders DOS reads in a path (\A\B, in short names).
inline constexpr std::size_t dos_folders_length = 64;

// One warning for the rows whose folders on the disk DOS cannot read: their count and the
// first of them.
void name_long_dos_paths(Sources& sources);

}  // namespace velm
