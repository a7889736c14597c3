// What the disk loop tells the user and the copy log, one function per event.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/copy_log.h"
#include "drives/drive.h"
#include "os/platform.h"

namespace velm {

class Report {
 public:
  // A planned run says what it would copy, never that it copied.
  Report(Console& console, CopyLog& log, bool planned = false)
      : console_(console), log_(log), planned_(planned) {}

  void starting_copy(std::int64_t files);
  // Before the next disk: what the last one left unused.
  void disk_finished(std::uint64_t unused, std::int64_t remaining);
  void asking_for_disk(char letter);
  // A disk the drive names itself has come.
  void disk_named(std::int64_t disk_number, const DiskArrival& arrival);
  void stopped_by_user();
  void no_key();
  void not_ready(char letter, std::string_view mapping, int error);
  // Writes the log's header record of the disk.
  void log_disk_header(std::int64_t disk_number);
  void copying(std::string_view source, char letter);
  void copied(std::string_view name);
  void copy_failed(std::string_view name, int error);
  void no_room(std::string_view source, int error);
  // The disk holds a file of the source's name that must not be replaced.
  void cannot_replace(std::string_view source, int error);
  // The source, named `name` on the disk, is not as it was measured: not copied.
  void source_changed(std::string_view source, std::string_view name);
  // The source was copied, but the disk's list did not take its entry.
  void description_not_written(std::string_view source, int error);
  void fits_on_no_disk(std::string_view source, unsigned format_kb);
  // The last disk's unused space is said only of a disk that loaded.
  void summary(std::uint64_t last_unused, std::uint64_t total_before_last,
               std::int64_t failed_copies, std::int64_t disks_taking_files,
               bool last_disk_loaded = true);
  // True once a log record could not be written.
  bool log_failed() const { return log_.failure() != 0; }

 private:
  // Says once, at the first record that failed, that the log cannot be written.
  void check_log();

  Console& console_;
  CopyLog& log_;
  bool planned_;
  bool log_failure_told_ = false;
};

}  // namespace velm
