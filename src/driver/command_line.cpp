#include "driver/command_line.h"

#include <charconv>
#include <string_view>

#include "drives/floppy_formats.h"

namespace velm {

namespace {

constexpr std::string_view log_option = "-log:";
constexpr std::string_view option_prefix = "--";
constexpr std::string_view format_option = "--format=";
constexpr std::string_view files_from_option = "--files-from=";

bool is_drive_word(const CommandWord& word) {
  return !word.expanded &&
         (word.text == "a:" || word.text == "A:" || word.text == "b:" || word.text == "B:");
}

// Reads one option into line; false when it ends the parse with its shape.
bool read_option(const std::string& word, CommandLine& line) {
  if (word == "--help" || word == "-h") {
    line.shape = LineShape::help;
    return false;
  }
  if (word == "--version") {
    line.shape = LineShape::version;
    return false;
  }
  if (word == "--dry-run") {
    line.dry_run = true;
    return true;
  }
  if (word == "--null") {
    line.null_separated = true;
    return true;
  }
  if (word.starts_with(files_from_option)) {
    line.files_from = word.substr(files_from_option.size());
    return true;
  }
  if (word.starts_with(format_option)) {
    const std::string_view value = std::string_view(word).substr(format_option.size());
    unsigned kb = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kb);
    if (error != std::errc() || end != value.data() + value.size() || !is_floppy_format(kb)) {
      line.shape = LineShape::unknown_format;
      line.faulty_word = std::string(value);
      return false;
    }
    line.format_kb = kb;
    return true;
  }
  line.shape = LineShape::unknown_option;
  line.faulty_word = word;
  return false;
}

}  // namespace

CommandLine parse_command_line(const std::vector<CommandWord>& words) {
  CommandLine line;
  line.program = words.empty() ? std::string() : words.front().text;
  std::size_t first = 1;
  for (; first < words.size(); ++first) {
    const CommandWord& word = words[first];
    if (word.expanded || !(word.text.starts_with(option_prefix) || word.text == "-h")) {
      break;
    }
    if (word.text == option_prefix) {
      ++first;
      break;
    }
    if (!read_option(word.text, line)) {
      return line;
    }
  }
  if (first >= words.size()) {
    return line;
  }
  if (!words[first].expanded && words[first].text.starts_with(log_option)) {
    line.log_name = words[first].text.substr(words[first].text.find(':') + 1);
    if (first + 1 == words.size()) {
      line.shape = LineShape::usage_after_banner;
      return line;
    }
    ++first;
  }
  std::size_t end = words.size();
  if (is_drive_word(words.back())) {
    line.drive_given = true;
    line.drive_letter = words.back().text[0] == 'b' || words.back().text[0] == 'B' ? 'B' : 'A';
    --end;
  }
  if (first >= end && !line.files_from) {
    line.shape = LineShape::usage_after_log;
    return line;
  }
  for (std::size_t i = first; i < end; ++i) {
    line.path_words.push_back(words[i].text);
  }
  line.shape = LineShape::complete;
  return line;
}

}  // namespace velm
