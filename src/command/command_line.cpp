#include "command/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "drives/floppy_formats.h"
#include "drives/image_name.h"
#include "drives/volume_labels.h"

namespace velm {

namespace {

constexpr std::string_view log_option = "-log:";
constexpr std::string_view long_prefix = "--";
constexpr std::string_view end_of_options = "--";
constexpr char option_dash = '-';

// What an option does to the line, with its value when it takes one; false
// when it ends the parse there (line.shape says how).
using OptionAction = bool (*)(CommandLine& line, std::string_view value);

struct OptionWord {
  std::string_view name;     // "--dry-run"
  char letter = 0;           // its single letter (-n), 0 for none
  bool takes_value = false;  // --name=VALUE, or --name VALUE
  OptionAction apply = nullptr;
  bool fills = true;  // shapes a run that fills disks, which a restore is not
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
  // A restore reads disks that a filling run made: it fills none.
  if (line.restore && !line.filling_option.empty()) {
    line.faulty_word = line.filling_option;
    return end_as(line, LineShape::restore_with_option);
  }
  // A plan writes nothing that could be read back.
  if (line.verify && line.dry_run) {
    return end_as(line, LineShape::verify_with_dry_run);
  }
  if (line.together && !line.recursive) {
    return end_as(line, LineShape::together_alone);
  }
  return true;
}

bool read_restore(CommandLine& line, std::string_view folder) {
  if (folder.empty()) {
    line.faulty_word = "--restore";
    return end_as(line, LineShape::value_missing);
  }
  line.restore = std::string(folder);
  return true;
}

bool set_flag(CommandLine& line, bool CommandLine::*flag) {
  line.*flag = true;
  return true;
}

// velm's options, one a line.
constexpr std::array option_words = {
    OptionWord{"--help", 'h', false,
               [](CommandLine& l, std::string_view) { return end_as(l, LineShape::help); }, false},
    OptionWord{"--version", 0, false,
               [](CommandLine& l, std::string_view) { return end_as(l, LineShape::version); },
               false},
    OptionWord{"--format", 0, true, read_format},
    OptionWord{"--dry-run", 'n', false,
               [](CommandLine& l, std::string_view) { return set_flag(l, &CommandLine::dry_run); }},
    OptionWord{"--quiet", 'q', false,
               [](CommandLine& l, std::string_view) { return set_flag(l, &CommandLine::quiet); },
               false},
    OptionWord{"--files-from", 0, true,
               [](CommandLine& l, std::string_view list) {
                 l.files_from.emplace_back(list);
                 return true;
               }},
    OptionWord{
        "--recursive", 'r', false,
        [](CommandLine& l, std::string_view) { return set_flag(l, &CommandLine::recursive); }},
    OptionWord{"--label", 0, true, read_label},
    OptionWord{"--split", 0, false,
               [](CommandLine& l, std::string_view) { return set_flag(l, &CommandLine::split); }},
    OptionWord{
        "--together", 0, false,
        [](CommandLine& l, std::string_view) { return set_flag(l, &CommandLine::together); }},
    OptionWord{
        "--null", 0, false,
        [](CommandLine& l, std::string_view) { return set_flag(l, &CommandLine::null_separated); }},
    OptionWord{"--lists", 0, true, read_lists},
    OptionWord{"--restore", 0, true, read_restore, false},
    OptionWord{"--verify", 0, false,
               [](CommandLine& l, std::string_view) { return set_flag(l, &CommandLine::verify); }},
    OptionWord{"--continue", 0, false,
               [](CommandLine& l, std::string_view) {
                 return set_flag(l, &CommandLine::continue_series);
               }},
};

struct GivenOption {
  const OptionWord* option = nullptr;
  std::string_view value;
};

// The options that the word at `at` gives, with their values.
struct WordOptions {
  std::vector<GivenOption> given;  // none: the word is no option of velm's
  std::size_t words = 1;           // the words they take: 2 with a value in the next word
  bool value_missing = false;      // an option that takes a value, as the last word
};

const OptionWord* option_of_letter(char letter) {
  for (const OptionWord& option : option_words) {
    if (option.letter != 0 && option.letter == letter) {
      return &option;
    }
  }
  return nullptr;
}

// A long option (its name, name=VALUE, or a name whose value is the next
// word), or one or more letters behind one dash (-r, -rnq).
WordOptions options_at(const std::vector<CommandWord>& words, std::size_t at) {
  WordOptions found;
  const CommandWord& word = words[at];
  const std::string_view text = word.text;
  if (word.expanded || text.size() < 2 || text.front() != option_dash) {
    return found;
  }
  if (!text.starts_with(long_prefix)) {
    for (const char letter : text.substr(1)) {
      const OptionWord* option = option_of_letter(letter);
      if (option == nullptr) {
        found.given.clear();
        return found;
      }
      found.given.push_back({option, {}});
    }
    return found;
  }
  for (const OptionWord& option : option_words) {
    if (!text.starts_with(option.name)) {
      continue;
    }
    const std::string_view rest = text.substr(option.name.size());
    if (rest.empty() && !option.takes_value) {
      found.given.push_back({&option, {}});
    } else if (rest.empty() && at + 1 < words.size()) {
      found.given.push_back({&option, words[at + 1].text});
      found.words = 2;
    } else if (rest.empty()) {
      found.given.push_back({&option, {}});
      found.value_missing = true;
    } else if (option.takes_value && rest.front() == '=') {
      found.given.push_back({&option, rest.substr(1)});
    } else {
      continue;
    }
    return found;
  }
  return found;
}

bool is_option_word(const std::vector<CommandWord>& words, std::size_t at) {
  return !options_at(words, at).given.empty();
}

// A word that looks like an option but is none of velm's and names no
// file: refusing it loses nothing.
bool is_unknown_dash_word(const CommandWord& word) {
  return !word.expanded && word.text.size() > 1 && word.text.front() == option_dash &&
         word.text != end_of_options && !word.names_file;
}

bool is_drive_word(const CommandWord& word) {
  return !word.expanded &&
         (word.text == "a:" || word.text == "A:" || word.text == "b:" || word.text == "B:");
}

bool fail_on(CommandLine& line, LineShape shape, const std::string& word) {
  line.faulty_word = word;
  return end_as(line, shape);
}

// Reads the options from words[first] on; false when the line ends there.
// `first` is then the first word after them.
bool read_options(CommandLine& line, const std::vector<CommandWord>& words, std::size_t& first,
                  bool& options_ended) {
  while (first < words.size()) {
    const CommandWord& word = words[first];
    if (word.expanded || word.text.starts_with(log_option)) {
      return true;
    }
    if (word.text == end_of_options) {
      options_ended = true;
      ++first;
      return true;
    }
    const WordOptions found = options_at(words, first);
    if (found.value_missing) {
      return fail_on(line, LineShape::value_missing, word.text);
    }
    if (found.given.empty()) {
      // In the options' place a word with two dashes is always meant as one.
      if (word.text.starts_with(long_prefix) || is_unknown_dash_word(word)) {
        return fail_on(line, LineShape::unknown_option, word.text);
      }
      return true;
    }
    for (const GivenOption& given : found.given) {
      if (!given.option->apply(line, given.value)) {
        return false;
      }
      if (given.option->fills && line.filling_option.empty()) {
        line.filling_option = std::string(given.option->name);
      }
    }
    first += found.words;
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(const std::vector<CommandWord>& words) {
  CommandLine line;
  line.program = words.empty() ? std::string() : words.front().text;
  std::size_t first = 1;
  bool options_ended = false;  // by "--": every later word is a path word
  const bool read = read_options(line, words, first, options_ended);
  line.options_end = std::min(first, words.size());
  if (!read || !options_agree(line)) {
    return line;
  }
  if (first >= words.size()) {
    if (line.restore) {
      line.shape = LineShape::complete;
    }
    return line;
  }
  if (!words[first].expanded && words[first].text.starts_with(log_option)) {
    line.log_name = words[first].text.substr(words[first].text.find(':') + 1);
    if (first + 1 == words.size() && line.restore) {
      line.shape = LineShape::complete;
      return line;
    }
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
  // Up to a "--" among them, the path words hold no option.
  std::size_t ended_at = end;
  for (std::size_t i = first; i < end && !options_ended; ++i) {
    if (!words[i].expanded && words[i].text == end_of_options) {
      ended_at = i;
      break;
    }
    if (is_option_word(words, i)) {
      fail_on(line, LineShape::option_after_path, words[i].text);
      return line;
    }
    if (is_unknown_dash_word(words[i])) {
      fail_on(line, LineShape::unknown_option, words[i].text);
      return line;
    }
  }
  const std::size_t path_count = end - first - (ended_at < end ? 1 : 0);
  // A restore names only the drive whose disks it reads.
  if (line.restore) {
    if (path_count != 0) {
      fail_on(line, LineShape::restore_with_paths,
              words[first == ended_at ? first + 1 : first].text);
      return line;
    }
    line.shape = LineShape::complete;
    return line;
  }
  if (path_count == 0 && line.files_from.empty()) {
    line.shape = LineShape::usage_after_log;
    return line;
  }
  line.path_words.reserve(path_count);
  for (std::size_t i = first; i < end; ++i) {
    if (i != ended_at) {
      line.path_words.push_back(words[i].text);
    }
  }
  line.shape = LineShape::complete;
  return line;
}

}  // namespace velm
