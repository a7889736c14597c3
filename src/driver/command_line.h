// What the command words mean: the log option, the drive word, the path words.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velm {

// How far the command line carries the run.
enum class LineShape {
  usage,               // no arguments at all: the usage text alone
  usage_after_banner,  // the log option alone
  usage_after_log,     // a drive word but no path word: the log is created first
  complete,            // the run goes on with the path words
};

struct CommandLine {
  LineShape shape = LineShape::usage;
  std::string program;                  // word 0
  std::optional<std::string> log_name;  // after the first colon of a leading "-log:" word
  char drive_letter = 'A';
  bool drive_given = false;  // the last word named the drive
  std::vector<std::string> path_words;
};

// words[0] is the program; patterns are already expanded.
CommandLine parse_command_line(const std::vector<std::string>& words);

}  // namespace velm
