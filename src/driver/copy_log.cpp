#include "driver/copy_log.h"

#include <string>

namespace velm {

namespace {
void write_record(const RunState& run, Platform& platform, const std::string& record) {
  if (run.log_handle >= 0) {
    (void)platform.write_log(run.log_handle, record);
  }
}
}  // namespace

void log_disk_header(const RunState& run, Platform& platform, std::int64_t disk_number) {
  write_record(run, platform, "\nDisk number " + std::to_string(disk_number) + "\n");
}

void log_copy(const RunState& run, Platform& platform, std::string_view name, bool copied) {
  std::string record(name);
  record += copied ? "\n" : "Warning: Copy failed.\n";
  write_record(run, platform, record);
}

}  // namespace velm
