// Reading a whole file through the platform's pieces.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "os/platform.h"

namespace velm {

// The whole contents of a regular file; EFBIG when it holds more than
// `most` bytes (reading stops there), errno when read_pieces fails.
Result<std::string> read_file(Platform& platform, const std::string& path,
                              std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

}  // namespace velm
