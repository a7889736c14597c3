// The operating-system services velm needs, behind one interface.
//
// Only the primitives are virtual. Everything built from them (hidden-file
// filter, drive mapping, full names, pattern expansion, description-list
// files) is a plain function on top, so the Linux layer and the in-memory
// fake used by the tests share that logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

enum class FileKind { absent, regular, directory, block_device, other };

struct FileStatus {
  FileKind kind = FileKind::absent;
  std::uint64_t size = 0;    // byte count of a regular file
  std::uint64_t device = 0;  // device number of a block device
};

struct Allocation {
  int error = 0;  // 0, or the errno value of the failed query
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
  // Whole contents of a file; nullopt when it is absent or cannot be read.
  virtual std::optional<std::string> read_file(const std::string& path) = 0;
  // Appends bytes at the current end of a file, creating it (0666 less umask), never through a
  // symbolic link; 0 or errno.
  virtual int append_file(const std::string& path, std::string_view bytes) = 0;
  // Text of the mount table ("device mountpoint type options ..." lines); "" when it cannot be
  // read.
  virtual std::string mount_table() = 0;
  // Cluster size and available clusters of the file system holding dir; error set when it cannot be
  // queried.
  virtual Allocation query_allocation(const std::string& dir) = 0;
  // Copies source over target (a link at target is replaced, not followed), keeping the
  // modification time; 0 or errno, and no partial target is left on failure.
  virtual int copy_file(const std::string& source, const std::string& target) = 0;
  // Creates or truncates the copy log under an exclusive lock; a handle of 0 or more, or -1 when it
  // cannot be had.
  virtual int open_log(const std::string& path) = 0;
  // Writes bytes to the log at its current position, unbuffered; false when the write fails.
  virtual bool write_log(int handle, std::string_view bytes) = 0;
  // Waits for one keystroke without echo: its code, 27 for ESC, 0 for a function or cursor key, -1
  // when no key can be read.
  virtual int read_key() = 0;
  // Writes text to standard output (flushed before every key read).
  virtual void write_console(std::string_view text) = 0;
};

}  // namespace velm
