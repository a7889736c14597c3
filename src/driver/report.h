// What the disk loop tells the user and the copy log, one function per event.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/copy_log.h"
#include "os/platform.h"

namespace velm {

class Report {
 public:
  Report(Platform& console, CopyLog& log) : console_(console), log_(log) {}

  void starting_copy(std::int64_t files);
  // Before the next disk: what the last one left unused.
  void disk_finished(std::uint64_t unused, std::int64_t remaining);
  void asking_for_disk(char letter);
  void stopped_by_user();
  void no_key();
  void not_ready(char letter, std::string_view mapping, int error);
  void disk_ready(std::int64_t disk_number);
  void copying(std::string_view source, char letter);
  void copied(std::string_view name);
  void copy_failed(std::string_view name, int error);
  void summary(std::uint64_t last_unused, std::uint64_t total_before_last,
               std::int64_t failed_copies);

 private:
  Platform& console_;
  CopyLog& log_;
};

}  // namespace velm
