// Whole-buffer reads and writes on Linux file descriptors.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velm {

// Everything from fd's position to its end; nullopt when a read fails.
std::optional<std::string> read_all(int fd);

// Writes all bytes, continuing after partial writes and interruptions;
// 0 or errno.
int write_all(int fd, std::string_view bytes);

}  // namespace velm
