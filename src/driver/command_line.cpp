#include "driver/command_line.h"

#include <string_view>

namespace velm {

namespace {

constexpr std::string_view log_option = "-log:";

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& words) {
  CommandLine line;
  line.program = words.empty() ? std::string() : words.front();
  if (words.size() < 2) {
    return line;
  }
  std::size_t first = 1;
  if (words[1].compare(0, log_option.size(), log_option) == 0) {
    line.log_name = words[1].substr(words[1].find(':') + 1);
    if (words.size() < 3) {
      line.shape = LineShape::usage_after_banner;
      return line;
    }
    first = 2;
  }
  std::size_t end = words.size();
  const std::string& last = words.back();
  if (last == "a:" || last == "A:" || last == "b:" || last == "B:") {
    line.drive_given = true;
    line.drive_letter = last[0] == 'b' || last[0] == 'B' ? 'B' : 'A';
    --end;
  }
  if (first >= end) {
    line.shape = LineShape::usage_after_log;
    return line;
  }
  line.path_words.assign(words.begin() + static_cast<std::ptrdiff_t>(first),
                         words.begin() + static_cast<std::ptrdiff_t>(end));
  line.shape = LineShape::complete;
  return line;
}

}  // namespace velm
