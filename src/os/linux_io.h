// Whole-buffer reads and writes on Linux file descriptors.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

#include "os/platform.h"
#include "result/result.h"

namespace velm {

// What a stat call found, as the platform reports it.
FileStatus file_status_of(const struct stat& info);

// Everything from fd's position to its end; errno when a read fails.
Result<std::string> read_all(int fd);

// Writes all bytes, continuing after partial writes and interruptions;
// errno when a write fails.
Status write_all(int fd, std::string_view bytes);

}  // namespace velm
