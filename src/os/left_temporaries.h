// What a run that was killed (SIGKILL, a loss of power) leaves: hidden
// temporary files that no live run holds. A live run holds each of its
// temporaries under an exclusive lock from its making until it has its
// name, so one whose lock can be had is left over.
#pragma once

#include <string>
#include <string_view>

#include "os/platform.h"

namespace velm {

// Removes each file of directory ("" = the working directory) whose name
// is_temporary takes, whose lock can be had, and that still has that name
// once locked (another run's sweep may have removed it meanwhile).
void remove_left_temporaries(Files& files, OpenFiles& open_files, const std::string& directory,
                             bool (*is_temporary)(std::string_view name));

}  // namespace velm
