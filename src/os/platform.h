// The operating-system services velm needs, behind one interface.
//
// Only primitives are virtual, each documented with what it returns when the
// thing asked for is absent. Everything built from them is a plain function
// elsewhere, so the Linux layer and the in-memory model used by the tests
// share that logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_handle.h"
#include "result/result.h"

namespace velm {

enum class FileKind { absent, regular, directory, block_device, other };

struct FileStatus {
  FileKind kind = FileKind::absent;
  std::uint64_t size = 0;           // byte count of a regular file
  std::uint64_t device = 0;         // the file system that holds it
  std::uint64_t inode = 0;          // its number on that file system
  std::uint64_t device_number = 0;  // the device a block device stands for
};

struct Allocation {
  std::uint64_t bytes_per_cluster = 0;
  std::uint64_t available_clusters = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Full path of the running program; "" when it cannot be read.
  virtual std::string executable_path() = 0;
  // Absolute path of the working directory; "" when it cannot be read.
  virtual std::string current_directory() = 0;
  // Value of an environment variable; nullopt when it is not set.
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // What path names, symbolic links followed; kind absent when it does not exist or cannot be
  // examined.
  virtual FileStatus stat_path(const std::string& path) = 0;
  // Entry names of a directory ("" = the working directory), in no order, without . and ..; empty
  // when absent or unreadable.
  virtual std::vector<std::string> list_directory(const std::string& dir) = 0;
  // Whole contents of a file; errno when it is absent or cannot be read.
  virtual Result<std::string> read_file(const std::string& path) = 0;
  // Appends bytes at the end of a file, creating it (0666 less umask), never through a symbolic
  // link; errno, and the file as it was, when that fails.
  virtual Status append_file(const std::string& path, std::string_view bytes) = 0;
  // Text of the mount table ("device mountpoint type options ..." lines); "" when it cannot be
  // read.
  virtual std::string mount_table() = 0;
  // Cluster size and available clusters of the file system holding dir; errno when it cannot be
  // queried.
  virtual Result<Allocation> query_allocation(const std::string& dir) = 0;
  // Copies source over target (a link at target is replaced, not followed), keeping the
  // modification time; errno, and no partial target, on failure.
  virtual Status copy_file(const std::string& source, const std::string& target) = 0;
  // Creates or opens the copy log under an exclusive lock and cuts a regular file to length 0;
  // errno when it cannot be had.
  virtual Result<FileHandle> open_log(const std::string& path) = 0;
  // Writes all bytes to an open file at its current position, unbuffered; errno when a write fails.
  virtual Status write_file(const FileHandle& file, std::string_view bytes) = 0;
  // Closes a file opened here; nothing when it is not open.
  virtual void close_file(int id) = 0;
  // Waits for one keystroke without echo: its code, key_escape, key_special for a function or
  // cursor key, key_none when no key can be read.
  virtual int read_key() = 0;
  // Writes text to standard output (flushed before every key read).
  virtual void write_console(std::string_view text) = 0;
};

inline void FileHandle::reset() {
  if (platform_ != nullptr) {
    platform_->close_file(id_);
    platform_ = nullptr;
    id_ = -1;
  }
}

}  // namespace velm
