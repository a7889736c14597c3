// Which names a FAT disk can hold, and when two names are one name there.
#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace velm::fat {

// The longest long name, in UTF-16 units.
inline constexpr std::size_t max_long_name_units = 255;

// Success when a file or folder of this UTF-8 name can be written to a FAT
// disk; EINVAL for an empty name, "." or "..", a control character, one of
// " * / : < > ? \ |, a final dot or space, or a name DOS keeps for a device
// (see device_name); EILSEQ when it is not valid UTF-8; ENAMETOOLONG past
// 255 UTF-16 units.
Status check_name(std::string_view name);

// True for CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 in any letter
// case, alone or before a dot (CON.TXT, nul.tar.gz), spaces before the dot
// ignored: DOS opens the device for such a name, never a file.
bool device_name(std::string_view name);

// True when a FAT disk takes both names for one file: they are equal after
// Unicode simple case folding (bytes that are not UTF-8 compare exactly).
bool same_fat_name(std::string_view a, std::string_view b);

// The key under which a lookup finds a long name: the name case-folded, in
// UTF-8. Not valid UTF-8: the bytes as they are.
std::string long_name_key(std::string_view name);
// The key under which a lookup finds a short name: ASCII letters upper-cased.
std::string short_name_key(std::string_view name);
// The same keys into a buffer the caller keeps, which they replace.
void long_name_key(std::string_view name, std::string& key);
void short_name_key(std::string_view name, std::string& key);

}  // namespace velm::fat
