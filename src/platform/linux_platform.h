// The platform on Linux.
#pragma once

#include <string>

#include "platform/platform.h"

namespace velm {

// Each call asks the system afresh; the object keeps only the path of the mount table.
// Constructing one makes the whole process ignore SIGXFSZ, and destroying it does not undo that.
class LinuxPlatform : public Platform {
 public:
  explicit LinuxPlatform(std::string mount_table_path = "/proc/self/mounts");
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  std::string executable_path() override;
  std::string current_directory() override;
  std::optional<std::string> environment(const std::string& name) override;
  FileStatus stat_path(const std::string& path) override;
  std::vector<std::string> list_directory(const std::string& dir) override;
  std::optional<std::string> read_file(const std::string& path) override;
  // Returns 0 or an errno value. After a failed write a regular file is cut back to its length
  // before the call.
  int append_file(const std::string& path, std::string_view bytes) override;
  std::string mount_table() override;
  Allocation query_allocation(const std::string& dir) override;
  int copy_file(const std::string& source, const std::string& target) override;
  // The descriptor returned holds the lock and is the caller's to close; -1 when the log cannot be
  // opened, locked or emptied.
  int open_log(const std::string& path) override;
  bool write_log(int handle, std::string_view bytes) override;
  int read_key() override;
  void write_console(std::string_view text) override;

 private:
  std::string mount_table_path_;
};

}  // namespace velm
