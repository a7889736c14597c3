#include "driver/start_up.h"

#include <string_view>

#include "report/messages.h"

namespace velm {

namespace {

void print_usage(Console& console, std::string_view program) {
  console.write_console(messages::usage(program));
}

}  // namespace

std::optional<CopyLog> start_up(Console& console, OpenFiles& files, const CommandLine& line) {
  if (line.shape == LineShape::usage) {
    print_usage(console, line.program);
    return std::nullopt;
  }
  // A quiet run says only what needs the user.
  const auto tell = [&](const std::string& text) {
    if (!line.quiet) {
      console.write_console(text);
    }
  };
  tell(messages::banner());
  if (line.shape == LineShape::usage_after_banner) {
    print_usage(console, line.program);
    return std::nullopt;
  }
  CopyLog log;
  if (line.log_name) {
    tell(messages::creating_log(*line.log_name));
    // Not cut yet: a run that ends before its disks leaves an old log as it was.
    Result<OpenedLog> file = files.open_log(*line.log_name);
    if (!file) {
      console.write_console(messages::cannot_create_log(*line.log_name));
      return std::nullopt;
    }
    log = CopyLog(files, std::move(*file), *line.log_name);
  }
  if (line.shape == LineShape::usage_after_log) {
    print_usage(console, line.program);
    return std::nullopt;
  }
  if (!line.drive_given) {
    tell(messages::default_drive());
  }
  return log;
}

}  // namespace velm
