// What a restore tells the user and its log: one function per event, as
// the disk loop's report does for a filling run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/platform.h"
#include "report/copy_log.h"

namespace velm {

class RestoreReport {
 public:
  // Quiet (-q): only the warnings, the prompts, one line per disk and the totals.
  RestoreReport(Console& console, CopyLog& log, bool quiet)
      : console_(console), log_(log), quiet_(quiet) {}

  // Disk `number` is read: the image it is, "" for a disk the user inserted.
  void disk_begins(std::int64_t number, std::string_view image);
  void asking_for_disk(std::int64_t number, char letter);
  // A file or a piece restored from the disk: `path` below the restore folder.
  void restored(std::string_view path, std::uint64_t bytes);
  void disk_ends();
  // A warning: the restore ends with exit status 1.
  void warn(const std::string& text);
  // What was restored, at the end.
  void summary(std::int64_t files, std::int64_t folders, std::int64_t pieces, std::int64_t joined,
               std::string_view folder);

  // Anything the run warned of, or a log record that could not be written.
  bool failed() const { return failed_ || log_.failure() != 0; }
  void say(const std::string& text) { console_.write_console(text); }

 private:
  void tell(const std::string& text) {
    if (!quiet_) {
      console_.write_console(text);
    }
  }
  void check_log();

  Console& console_;
  CopyLog& log_;
  bool quiet_;
  bool failed_ = false;
  bool log_failure_told_ = false;
  std::int64_t disk_ = 0;
  std::string image_;
  std::int64_t disk_files_ = 0;
  std::uint64_t disk_bytes_ = 0;
};

}  // namespace velm
