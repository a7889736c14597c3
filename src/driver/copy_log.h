// The copy log: which file went onto which disk.
#pragma once

#include <cstdint>
#include <string_view>

#include "os/platform.h"

namespace velm {

class CopyLog {
 public:
  // No log: nothing is written.
  CopyLog() = default;
  CopyLog(Platform& platform, FileHandle file) : platform_(&platform), file_(std::move(file)) {}

  // The header record of disk N.
  void disk_header(std::int64_t disk_number);
  // The file's name on the disk.
  void copied(std::string_view name);
  // The file's name on the disk, marked as not copied.
  void not_copied(std::string_view name);

 private:
  void write_record(const std::string& record);

  Platform* platform_ = nullptr;
  FileHandle file_;
};

}  // namespace velm
