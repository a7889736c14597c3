// The copy log: which file went onto which disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/platform.h"

namespace velm {

class CopyLog {
 public:
  // No log: nothing is written.
  CopyLog() = default;
  CopyLog(OpenFiles& files, OpenedLog log, std::string name)
      : files_(&files), file_(std::move(log.file)), created_(log.created), name_(std::move(name)) {}

  // The header record of disk N.
  void disk_header(std::int64_t disk_number);
  // The file's name on the disk.
  void copied(std::string_view name);
  // The file's name on the disk, marked as not copied.
  void not_copied(std::string_view name);

  const std::string& name() const { return name_; }
  // The open log file; kind absent when there is none.
  FileStatus file_status() const;
  // Cuts the log to length 0 (a device is left as it is); errno when that fails.
  Status cut();
  // Closes a log the run may not use; one that this run made is removed
  // again, as long as its name still names it.
  void discard(Files& files);
  // errno of the first record that could not be written, 0 while all could.
  int failure() const { return failure_; }

 private:
  void write_record(const std::string& record);

  OpenFiles* files_ = nullptr;
  FileHandle file_;
  bool created_ = false;
  std::string name_;
  int failure_ = 0;
};

}  // namespace velm
