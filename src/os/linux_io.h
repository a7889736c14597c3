// Whole-buffer reads and writes on Linux file descriptors.
#pragma once

#include <climits>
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

// sync_file_range over [offset, offset + length) of fd as `how` says; best
// effort, its failure left for fsync to tell.
void flush_written_range(int fd, std::uint64_t offset, std::uint64_t length, RangeFlush how);

// What a stat call found, as the platform reports it.
FileStatus file_status_of(const struct stat& info);

// Writes all bytes, continuing after partial writes and interruptions, at
// the descriptor's position or, when given, at offset; errno when a write
// fails.
Status write_all(int fd, std::string_view bytes,
                 std::optional<std::uint64_t> offset = std::nullopt);

// An entry's name as the system calls relative to a directory take it, ended by a zero byte. Only
// a name of the directory itself is valid: never "", "." or "..", nor one holding a '/' or a zero
// byte, nor one longer than a name can be.
class EntryName {
 public:
  explicit EntryName(std::string_view name);
  // 0, or the errno of a name that is not valid (EINVAL, ENAMETOOLONG).
  int error() const { return error_; }
  const char* c_str() const { return text_; }

 private:
  char text_[NAME_MAX + 1] = {};
  int error_ = 0;
};

inline constexpr int wait_forever = -1;

// True when fd has something to read, or has reached its end, within
// timeout_ms (or wait_forever); false when the time is up or poll fails.
bool wait_for_input(int fd, int timeout_ms = wait_forever);

}  // namespace velm
