// Finding the files that velm may distribute.
#pragma once

#include <optional>
#include <string>

#include "os/platform.h"

namespace velm {

// The file path names when it is a regular file (links followed) whose name
// on the disk may be distributed; nullopt otherwise.
std::optional<FileStatus> find_file(Files& files, const std::string& path);

}  // namespace velm
