// Reading a whole file through the platform's pieces.
#pragma once

#include <string>

#include "os/platform.h"

namespace velm {

// The whole contents of a regular file; errno when read_pieces fails.
Result<std::string> read_file(Files& files, const std::string& path);

}  // namespace velm
