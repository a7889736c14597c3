#include "command/command_line.h"

#include <array>
#include <charconv>
#include <string_view>

#include "drives/floppy_formats.h"
#include "drives/image_name.h"
#include "drives/volume_labels.h"

namespace velm {

namespace {

constexpr std::string_view log_option = "-log:";
constexpr std::string_view option_prefix = "--";
constexpr std::string_view end_of_options = "--";

// What an option does to the line, with the text after its '=' when it
// takes a value; false when it ends the parse there (line.shape says how).
using OptionAction = bool (*)(CommandLine& line, std::string_view value);

struct OptionWord {
  std::string_view name;
  bool takes_value = false;  // written name=VALUE
  OptionAction apply = nullptr;
};

bool end_as(CommandLine& line, LineShape shape) {
  line.shape = shape;
  return false;
}

bool read_format(CommandLine& line, std::string_view value) {
  unsigned kb = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kb);
  if (error != std::errc() || end != value.data() + value.size() || !is_floppy_format(kb)) {
    line.faulty_word = std::string(value);
    return end_as(line, LineShape::unknown_format);
  }
  line.format_kb = kb;
  return true;
}

bool read_label(CommandLine& line, std::string_view text) {
  Result<ImageName> label = label_pattern(text);
  if (!label) {
    line.faulty_word = std::string(text);
    return end_as(line, LineShape::bad_label);
  }
  line.label = std::move(*label);
  return true;
}

bool read_recursive(CommandLine& line, std::string_view) {
  line.recursive = true;
  return true;
}

// The lists' names need the disk's number to tell the disks apart.
bool read_lists(CommandLine& line, std::string_view pattern) {
  const Result<ImageName> names = ImageName::parse(pattern);
  if (!names || !names->is_series()) {
    line.faulty_word = std::string(pattern);
    return end_as(line, LineShape::bad_list_name);
  }
  line.lists = std::string(pattern);
  return true;
}

// Options that each word allows but not together; false after setting the
// line's shape.
bool options_agree(CommandLine& line) {
  // A list names files of the source, which the pieces of a split file are not.
  if (line.lists && line.split) {
    return end_as(line, LineShape::lists_with_split);
  }
  return true;
}

// velm's option words, one a line.
constexpr std::array option_words = {
    OptionWord{"--help", false,
               [](CommandLine& l, std::string_view) { return end_as(l, LineShape::help); }},
    OptionWord{"-h", false,
               [](CommandLine& l, std::string_view) { return end_as(l, LineShape::help); }},
    OptionWord{"--version", false,
               [](CommandLine& l, std::string_view) { return end_as(l, LineShape::version); }},
    OptionWord{"--format", true, read_format},
    OptionWord{"--dry-run", false,
               [](CommandLine& l, std::string_view) {
                 l.dry_run = true;
                 return true;
               }},
    OptionWord{"--files-from", true,
               [](CommandLine& l, std::string_view list) {
                 l.files_from.emplace_back(list);
                 return true;
               }},
    OptionWord{"-r", false, read_recursive},
    OptionWord{"--label", true, read_label},
    OptionWord{"--split", false,
               [](CommandLine& l, std::string_view) {
                 l.split = true;
                 return true;
               }},
    OptionWord{"--recursive", false, read_recursive},
    OptionWord{"--null", false,
               [](CommandLine& l, std::string_view) {
                 l.null_separated = true;
                 return true;
               }},
    OptionWord{"--lists", true, read_lists},
};

// The option the word is exactly (its name, or name=VALUE for one that takes
// a value), with its value; nullptr for any other word.
const OptionWord* option_of(std::string_view word, std::string_view& value) {
  for (const OptionWord& option : option_words) {
    if (!option.takes_value && word == option.name) {
      value = {};
      return &option;
    }
    if (option.takes_value && word.size() > option.name.size() && word.starts_with(option.name) &&
        word[option.name.size()] == '=') {
      value = word.substr(option.name.size() + 1);
      return &option;
    }
  }
  return nullptr;
}

bool is_option_word(const CommandWord& word) {
  std::string_view value;
  return !word.expanded && option_of(word.text, value) != nullptr;
}

bool is_drive_word(const CommandWord& word) {
  return !word.expanded &&
         (word.text == "a:" || word.text == "A:" || word.text == "b:" || word.text == "B:");
}

}  // namespace

CommandLine parse_command_line(const std::vector<CommandWord>& words) {
  CommandLine line;
  line.program = words.empty() ? std::string() : words.front().text;
  std::size_t first = 1;
  bool options_ended = false;  // by "--": every later word is a path word
  for (; first < words.size(); ++first) {
    const CommandWord& word = words[first];
    if (word.expanded || !(word.text.starts_with(option_prefix) || is_option_word(word))) {
      break;
    }
    if (word.text == end_of_options) {
      options_ended = true;
      ++first;
      break;
    }
    std::string_view value;
    const OptionWord* option = option_of(word.text, value);
    if (option == nullptr) {
      line.faulty_word = word.text;
      line.shape = LineShape::unknown_option;
      return line;
    }
    if (!option->apply(line, value)) {
      return line;
    }
  }
  if (!options_agree(line) || first >= words.size()) {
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
  for (std::size_t i = first; i < end && !options_ended; ++i) {
    if (is_option_word(words[i])) {
      line.faulty_word = words[i].text;
      line.shape = LineShape::option_after_path;
      return line;
    }
  }
  if (first >= end && line.files_from.empty()) {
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
