// Start-up from arbitrary command words, then the analysis: never a crash,
// and the settled state obeys the command-line rules.
//
// Input: one byte of machine settings, then the words, separated by zero
// bytes (word 0 is the program).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_line.h"
#include "command/command_words.h"
#include "driver/start_up.h"
#include "sources/analysis.h"
#include "support/fake_platform.h"

namespace {

// Aborts rather than using assert, so a broken rule ends the process and the fuzzer reports the
// input even in a build with NDEBUG.
void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) {
    return 0;
  }
  const unsigned settings = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  std::vector<std::string> given;
  if (!input.empty()) {
    for (;;) {
      const std::size_t end = input.find('\0');
      given.emplace_back(input.substr(0, end));
      if (end == std::string_view::npos) {
        break;
      }
      input.remove_prefix(end + 1);
    }
  }

  velm::FakePlatform fake;
  if ((settings & 1) != 0) {
    fake.exe = "";  // the program's path cannot be read
  }
  fake.add_directory("/home/user");
  fake.add_file("/home/user/A.TXT", "a");
  fake.add_file("/home/user/B.C", std::string(2000, 'b'));
  fake.add_file("/home/user/.hidden", "h");
  fake.add_file("/home/user/DESCRIPT.ION", "A.TXT the a file\r\n\"B.C\" b\r\n");
  fake.add_file("/home/user/sub/C.TXT", "c");
  if ((settings & 2) != 0) {
    fake.locked.insert("/home/user/copy.log");
  }
  if ((settings & 4) != 0) {
    fake.log_writes_fail = true;
  }

  const std::vector<velm::CommandWord> typed = velm::command_words(fake, fake, given);
  const std::vector<std::string> words = velm::texts_of(typed);
  require(!words.empty());
  velm::CommandLine line = velm::parse_command_line(typed);
  require(line.program == words[0]);
  // Options end the run before anything is printed; they come only first.
  switch (line.shape) {
    case velm::LineShape::help:
    case velm::LineShape::version:
      require(words.size() >= 2);
      return 0;
    case velm::LineShape::unknown_option:
      require(line.faulty_word.size() >= 2 && line.faulty_word[0] == '-');
      return 0;
    case velm::LineShape::value_missing:
      require(line.faulty_word.rfind("--", 0) == 0 && line.faulty_word == words.back());
      return 0;
    case velm::LineShape::unknown_format:
      require(words.size() >= 2 && words[1].rfind("-", 0) == 0);
      return 0;
    case velm::LineShape::option_after_path:
      require(std::find(words.begin() + 2, words.end(), line.faulty_word) != words.end());
      return 0;
    case velm::LineShape::bad_label:
    case velm::LineShape::bad_list_name:
      require(std::find(words.begin() + 1, words.end(), line.faulty_word) != words.end() ||
              std::any_of(words.begin() + 1, words.end(), [&](const std::string& word) {
                return word.ends_with("=" + line.faulty_word);
              }));
      return 0;
    case velm::LineShape::lists_with_split:
      require(line.lists.has_value() && line.split);
      return 0;
    default:
      break;
  }
  const std::optional<velm::CopyLog> log = velm::start_up(fake, fake, line);
  if (!log) {
    require(contains(fake.console, "Usage:\n") ||
            contains(fake.console, "\nError: Cannot create log file:"));
    if (words.size() < 2) {
      require(fake.console.rfind("\nVELM Ver. 1.21 \n", 0) == 0 &&
              fake.console.find("Usage:\n") != std::string::npos);
    }
    return 0;
  }

  if (!line.files_from.empty()) {
    return 0;  // a list would give the path words
  }
  // The words after the options, as the parse found their end.
  const std::size_t first = line.options_end;
  require(first >= 1 && first <= words.size());
  const std::string& last = words.back();
  const bool drive_word = last == "a:" || last == "A:" || last == "b:" || last == "B:";
  const bool log_word = first < words.size() && words[first].rfind("-log:", 0) == 0;
  require(line.drive_letter == ((last == "b:" || last == "B:") ? 'B' : 'A'));
  require(line.drive_given == drive_word);
  require(line.log_name.has_value() == log_word);
  require(fake.log_open == log_word);
  // The path words are the words between, but for one "--" among them.
  std::vector<std::string> between(
      words.begin() + static_cast<std::ptrdiff_t>(first) + (log_word ? 1 : 0),
      words.end() - (drive_word ? 1 : 0));
  const std::int64_t count = static_cast<std::int64_t>(line.path_words.size());
  require(count >= 1);
  if (line.path_words != between) {
    const auto ended = std::find(between.begin(), between.end(), "--");
    require(ended != between.end());
    between.erase(ended);
    require(line.path_words == between);
  }
  require(
      contains(fake.console, "\nLast argument is not a valid disk: assumed default disk A:\n") ==
      (!drive_word && !line.quiet));

  // The analysis of those path words.
  const velm::Sources sources = velm::analyse_files(fake, line.path_words);
  const velm::FileTable* table = &sources.table;
  require(table->waiting >= 0 && table->waiting <= count);
  std::int64_t found = 0;
  for (std::size_t row = 0; row < table->rows(); ++row) {
    const bool waiting = table->kb_units[row] >= 0;
    require(waiting == (table->sector_units[row] >= 0));
    const velm::Description& description = table->descriptions[row];
    require(description.description_length ==
            (description.description.empty()
                 ? 0
                 : static_cast<std::int64_t>(description.description.size()) + 1));
    require(waiting || description.description_length == 0);
    found += waiting ? 1 : 0;
  }
  require(found == table->waiting);
  return 0;
}
