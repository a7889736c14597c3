// The description list in the root of a FAT volume held in memory, as the
// image drive and the planned drive append to it and take lines back.
#pragma once

#include <optional>
#include <string_view>

#include "fat/volume.h"
#include "result/result.h"

namespace velm {

// Appends entry as one line to the list (made when missing) with the
// modification time `time`, keeping in `last` what taking it back needs;
// errno, the list and `last` as they were, when that fails.
Status append_list_line(fat::Volume& volume, std::string_view entry, const fat::LocalTime& time,
                        std::optional<fat::AppendUndo>& last);

// Takes the line `last` holds back, and forgets it; ENOENT without one.
Status take_back_list_line(fat::Volume& volume, std::optional<fat::AppendUndo>& last);

}  // namespace velm
