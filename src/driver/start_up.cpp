#include "driver/start_up.h"

#include <string_view>

#include "driver/messages.h"

namespace velm {

namespace {

void print_usage(Platform& platform, std::string_view program) {
  platform.write_console(messages::usage(program));
}

}  // namespace

std::optional<CopyLog> start_up(Platform& platform, const CommandLine& line) {
  if (line.shape == LineShape::usage) {
    print_usage(platform, line.program);
    return std::nullopt;
  }
  platform.write_console(messages::banner());
  if (line.shape == LineShape::usage_after_banner) {
    print_usage(platform, line.program);
    return std::nullopt;
  }
  CopyLog log;
  if (line.log_name) {
    platform.write_console(messages::creating_log(*line.log_name));
    // Not cut yet: a run that ends before its disks leaves an old log as it was.
    Result<FileHandle> file = platform.open_log(*line.log_name);
    if (!file) {
      platform.write_console(messages::cannot_create_log(*line.log_name));
      return std::nullopt;
    }
    log = CopyLog(platform, std::move(*file), *line.log_name);
  }
  if (line.shape == LineShape::usage_after_log) {
    print_usage(platform, line.program);
    return std::nullopt;
  }
  if (!line.drive_given) {
    platform.write_console(messages::default_drive());
  }
  return log;
}

}  // namespace velm
