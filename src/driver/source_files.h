// Finding the files that velm may distribute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/platform.h"

namespace velm {

// The size of the file path names when it is a regular file (links followed)
// whose name on the disk (its base name and extension) may be distributed;
// nullopt otherwise.
std::optional<std::uint64_t> find_file(Platform& platform, const std::string& path);

}  // namespace velm
