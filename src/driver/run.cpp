#include "driver/run.h"

#include "driver/analysis.h"
#include "driver/command_line.h"
#include "driver/command_words.h"
#include "driver/disk_loop.h"
#include "driver/report.h"
#include "driver/start_up.h"
#include "drives/mounted_drive.h"

namespace velm {

int run(const std::vector<std::string>& given, Platform& platform) {
  constexpr int exit_failure = 1;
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

}  // namespace velm
