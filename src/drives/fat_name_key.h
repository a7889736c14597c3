// The key under which a FAT disk finds a name.
#pragma once

#include <string>
#include <string_view>

#include "fat/volume.h"

namespace velm {

// The root slot of the file a lookup of the name finds on the volume (so that
// a name and an alias of the same file share it), else the name as FAT
// compares it (case-folded).
std::string fat_name_key(const fat::Volume& volume, std::string_view name);

}  // namespace velm
