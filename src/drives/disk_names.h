// Names as a FAT disk holds them, for the packing rule's count of folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velm {

// The directory entries a file or folder of this name takes on a FAT disk:
// 1 for a name one short entry holds, else 1 and its long-name entries. A
// name FAT cannot hold (its copy fails anyway) counts as 1.
std::uint32_t disk_entries_for_name(std::string_view name);

// The characters DOS shows of the name in a path: its 8.3 name, or its
// first alias (BASE~1.EXT); a name FAT cannot hold counts as its own length.
std::size_t dos_name_length(std::string_view name);

// The key under which a FAT disk finds a name in a folder: two names with one key are one
// file there (FAT's case folding).
std::string disk_name_key(std::string_view name);

}  // namespace velm
