// Path words read from a file list (--files-from), one a line or ended by
// NUL bytes.
#pragma once

#include <string>
#include <vector>

#include "os/platform.h"

namespace velm {

inline constexpr std::string_view standard_input_name = "-";

// The names of the list at path ("-": standard input), in order, empty ones
// skipped; errno when it cannot be read.
Result<std::vector<std::string>> read_file_list(Files& files, Console& console,
                                                const std::string& path, bool null_separated);

}  // namespace velm
