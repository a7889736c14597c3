// Appending an entry to the description list in the root of a disk.
#pragma once

#include <string>
#include <string_view>

#include "os/platform.h"

namespace velm {

// Appends entry as one line to the description list in root, the list it
// already has in any letter case, or a new DESCRIPT.ION; errno when that
// fails, and the list as it was.
Status append_description(Platform& platform, const std::string& root, std::string_view entry);

}  // namespace velm
