// Names as a FAT disk holds them, for the packing rule's count of folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velm {

// The directory entries a file or folder of this name takes on a FAT disk:
// 1 for a name one short entry holds, else 1 and its long-name entries. A
// name FAT cannot hold (its copy fails anyway) counts as 1.
std::uint32_t disk_entries_for_name(std::string_view name);

// The key under which a FAT disk finds a name in a folder: two names with one key are one
// file there (FAT's case folding).
std::string disk_name_key(std::string_view name);

}  // namespace velm
