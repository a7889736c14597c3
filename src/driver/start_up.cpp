#include "driver/start_up.h"

#include <string>

namespace velm {

namespace {

constexpr const char* banner = "\nVELM Ver. 1.21 \nUtility for disk filling for OS/2 2.xx\n";
constexpr std::string_view log_option = "-log:";

}  // namespace

void print_usage(const RunState& run, Platform& platform) {
  std::string text = banner;
  text += "\n";
  text += "Usage:\n";
  text += run.program_path + " [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n";
  text += "\nFill disk(s) in drive a: or b: (default a:)\n";
  text += "with file(s) in Path1 ... PathN.\n";
  text += "and generate an optional report of copied file(s) in filename.ext\n";
  text += "\nExample: VELM c:\\foo\\*.c e:\\csource\\velm\\*.cpp b:\n";
  platform.write_console(text);
}

std::optional<int> start_up(RunState& run, Platform& platform) {
  const std::vector<std::string>& words = run.words;
  const std::size_t argc = words.size();
  run.program_path = argc > 0 ? words[0] : std::string();
  if (argc < 2) {
    print_usage(run, platform);
    return 1;
  }
  platform.write_console(banner);
  run.target_drive = 0;
  run.drive_given = false;
  run.option_words = 0;
  run.log_handle = -1;

  if (words[1].compare(0, log_option.size(), log_option) == 0) {
    const std::string name = words[1].substr(words[1].find(':') + 1);
    if (argc < 3) {
      print_usage(run, platform);
      return 1;
    }
    platform.write_console("Creation of log file:" + name + " during file(s) copy ...\n");
    run.log_handle = platform.open_log(name);
    if (run.log_handle < 0) {
      platform.write_console("\nError: Cannot create log file:" + name + "\n");
      return 1;
    }
    run.option_words = 1;
  }

  const std::string& last = words[argc - 1];
  if (last == "b:" || last == "B:") {
    run.target_drive = 2;
    run.drive_given = true;
  } else if (last == "a:" || last == "A:") {
    run.target_drive = 1;
    run.drive_given = true;
  }
  if (run.drive_given && argc < static_cast<std::size_t>(run.option_words) + 3) {
    print_usage(run, platform);
    return 1;
  }
  if (!run.drive_given) {
    platform.write_console("\nLast argument is not a valid disk: assumed default disk A:\n");
    run.target_drive = 1;
  }
  run.count = static_cast<std::int64_t>(argc) - 1 - run.option_words - (run.drive_given ? 1 : 0);
  return std::nullopt;
}

}  // namespace velm
