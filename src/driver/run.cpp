#include "driver/run.h"

#include <cstring>
#include <new>

#include "driver/analysis.h"
#include "driver/command_line.h"
#include "driver/command_words.h"
#include "driver/disk_loop.h"
#include "driver/messages.h"
#include "driver/report.h"
#include "driver/start_up.h"
#include "drives/mounted_drive.h"

namespace velm {

namespace {

constexpr int exit_failure = 1;

int run_stages(const std::vector<std::string>& given, Platform& platform) {
  CommandLine line = parse_command_line(command_words(platform, given));
  std::optional<CopyLog> log = start_up(platform, line);
  if (!log) {
    return exit_failure;
  }
  std::optional<FileTable> table = analyse_files(platform, std::move(line.path_words));
  if (!table) {
    return exit_failure;
  }
  MountedDrive drive(platform, line.drive_letter);
  Report report(platform, *log);
  return run_disk_loop(*table, drive, line.drive_letter, platform, report);
}

}  // namespace

int run(const std::vector<std::string>& given, Platform& platform) {
  int code = exit_failure;
  try {
    code = run_stages(given, platform);
  } catch (const std::bad_alloc&) {
    // What was being written is released on the way here.
    platform.write_console(messages::memory_full());
  }
  if (const Status flushed = platform.flush_console(); !flushed) {
    platform.write_error(messages::standard_output_failed(std::strerror(flushed.error())));
    return exit_failure;
  }
  return code;
}

}  // namespace velm
