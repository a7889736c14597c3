// Whole-buffer reads and writes on Linux file descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <sys/stat.h>

#include "os/platform.h"
#include "result/result.h"

namespace velm {

// True for the errors with which copy_file_range says it cannot copy
// between these files: a copy through a buffer can.
bool kernel_copy_unsupported(int error);

// What a stat call found, as the platform reports it.
FileStatus file_status_of(const struct stat& info);

// Writes all bytes, continuing after partial writes and interruptions, at
// the descriptor's position or, when given, at offset; errno when a write
// fails.
Status write_all(int fd, std::string_view bytes,
                 std::optional<std::uint64_t> offset = std::nullopt);

inline constexpr int wait_forever = -1;

// True when fd has something to read, or has reached its end, within
// timeout_ms (or wait_forever); false when the time is up or poll fails.
bool wait_for_input(int fd, int timeout_ms = wait_forever);

}  // namespace velm
