// Finding the files that velm may distribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace velm {

// A name is hidden when it begins with a dot or is a description list
// (DESCRIPT.ION in any letter case): such files are never distributed.
bool is_hidden_name(std::string_view name);

struct FileLookup {
  bool found = false;
  std::uint64_t size = 0;
};

// Found when path names a regular file (links followed) whose name on the
// disk (its base name and extension) is not hidden.
FileLookup find_file(Platform& platform, const std::string& path);

}  // namespace velm
