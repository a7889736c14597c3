#include "driver/run.h"

#include <cstring>
#include <memory>
#include <new>

#include "driver/analysis.h"
#include "driver/command_line.h"
#include "driver/command_words.h"
#include "driver/disk_loop.h"
#include "driver/file_list.h"
#include "driver/messages.h"
#include "driver/report.h"
#include "driver/start_up.h"
#include "drives/drive_mapping.h"
#include "drives/make_drive.h"

namespace velm {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The drive the line names; nullptr after an error message.
std::unique_ptr<Drive> drive_of(Platform& platform, const CommandLine& line) {
  Result<std::unique_ptr<Drive>> drive =
      make_drive(platform, line.drive_letter, line.format_kb, line.dry_run);
  if (!drive) {
    platform.write_error(messages::bad_image_name(drive_mapping(platform, line.drive_letter)));
    return nullptr;
  }
  return std::move(*drive);
}

// The path words of the line's file list, after those of the line itself;
// false after an error message. A list on standard input needs a drive that
// reads no keys.
bool add_listed_paths(Platform& platform, CommandLine& line, Drive& drive) {
  if (!line.files_from) {
    return true;
  }
  const bool reads_keys = drive.arrival(1).kind == DiskArrival::inserted_by_user;
  if (*line.files_from == standard_input_name && reads_keys) {
    platform.write_error(messages::files_from_needs_no_keys());
    return false;
  }
  Result<std::vector<std::string>> names =
      read_file_list(platform, platform, *line.files_from, line.null_separated);
  if (!names) {
    platform.write_error(
        messages::cannot_read_file_list(*line.files_from, std::strerror(names.error())));
    return false;
  }
  line.path_words.insert(line.path_words.end(), std::make_move_iterator(names->begin()),
                         std::make_move_iterator(names->end()));
  if (line.path_words.empty() && line.shape == LineShape::complete) {
    line.shape = LineShape::usage_after_log;
  }
  return true;
}

int run_stages(const std::vector<std::string>& given, Platform& platform) {
  CommandLine line = parse_command_line(command_words(platform, platform, given));
  switch (line.shape) {
    case LineShape::help:
      platform.write_console(messages::help(line.program));
      return exit_success;
    case LineShape::version:
      platform.write_console(messages::version());
      return exit_success;
    case LineShape::unknown_option:
      platform.write_error(messages::unknown_option(line.faulty_word));
      return exit_failure;
    case LineShape::unknown_format:
      platform.write_error(messages::unknown_format(line.faulty_word));
      return exit_failure;
    default:
      break;
  }
  // What the line settles before anything is printed or opened.
  std::unique_ptr<Drive> drive;
  if (line.shape != LineShape::usage) {
    drive = drive_of(platform, line);
    if (!drive || !add_listed_paths(platform, line, *drive)) {
      return exit_failure;
    }
  }
  std::optional<CopyLog> log = start_up(platform, platform, line);
  if (!log) {
    return exit_failure;
  }
  Analysis analysis =
      analyse_files(platform, platform, std::move(line.path_words), log->file_status());
  if (!analysis.table) {
    return exit_failure;
  }
  if (analysis.log_is_read) {
    platform.write_error(messages::log_also_read(log->name()));
    return exit_failure;
  }
  // The run goes on to its disks: only now is an old log cut.
  if (!log->cut()) {
    platform.write_console(messages::cannot_create_log(log->name()));
    return exit_failure;
  }
  Report report(platform, *log, line.dry_run);
  return run_disk_loop(
      *analysis.table, *drive,
      LoopSettings{line.drive_letter, line.format_kb, platform.current_directory()}, platform,
      report);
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
