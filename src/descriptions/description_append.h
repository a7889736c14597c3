#pragma once

#include <string_view>

#include "platform/platform.h"

namespace velm {

// Appends entry as one line to the description list in the root of the
// target drive, creating DESCRIPT.ION when the disk has no list. Silent: a
// failed append loses that entry only.
void append_description(Platform& platform, char drive_letter, std::string_view entry);

}  // namespace velm
