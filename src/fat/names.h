// Which names a FAT disk can hold, and when two names are one name there.
#pragma once

#include <string_view>

#include "result/result.h"

namespace velm::fat {

// The longest long name, in UTF-16 units.
inline constexpr std::size_t max_long_name_units = 255;

// Success when a file of this UTF-8 name can be written to a FAT disk;
// EINVAL for an empty name, "." or "..", a control character, one of
// " * / : < > ? \ |, or a final dot or space; EILSEQ when it is not valid
// UTF-8; ENAMETOOLONG past 255 UTF-16 units.
Status check_name(std::string_view name);

// True when a FAT disk takes both names for one file: they are equal after
// Unicode simple case folding (bytes that are not UTF-8 compare exactly).
bool same_fat_name(std::string_view a, std::string_view b);

// The key under which a lookup finds a long name: the name case-folded, in
// UTF-8. Not valid UTF-8: the bytes as they are.
std::string long_name_key(std::string_view name);
// The key under which a lookup finds a short name: ASCII letters upper-cased.
std::string short_name_key(std::string_view name);

}  // namespace velm::fat
