// The platform on Linux.
#pragma once

#include <map>
#include <string>

#include "os/platform.h"
#include "os/unique_fd.h"

namespace velm {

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
  Result<std::string> read_file(const std::string& path) override;
  Status append_file(const std::string& path, std::string_view bytes) override;
  std::string mount_table() override;
  Result<Allocation> query_allocation(const std::string& dir) override;
  Status copy_file(const std::string& source, const std::string& target) override;
  Result<FileHandle> open_log(const std::string& path) override;
  Status write_file(const FileHandle& file, std::string_view bytes) override;
  void close_file(int id) override;
  int read_key() override;
  void write_console(std::string_view text) override;

 private:
  std::string mount_table_path_;
  std::map<int, UniqueFd> open_files_;  // by descriptor number
};

}  // namespace velm
