// Start-up from arbitrary command words, then the analysis: never a crash,
// and the settled state obeys the command-line rules.
//
// Input: one byte of machine settings, then the words, separated by zero
// bytes (word 0 is the program).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_state.h"
#include "driver/start_up.h"
#include "fake_platform.h"
#include "packing/analysis.h"
#include "packing/file_table_create.h"
#include "platform/command_words.h"

namespace {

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

  velm::RunState run;
  run.words = velm::command_words(fake, given);
  require(!run.words.empty());
  const std::vector<std::string>& words = run.words;
  const std::optional<int> code = velm::start_up(run, fake);
  require(run.program_path == words[0]);
  if (code) {
    require(*code == 1);
    require(contains(fake.console, "Usage:\n") ||
            contains(fake.console, "\nError: Cannot create log file:"));
    if (words.size() < 2) {
      require(fake.console.rfind("\nVELM Ver. 1.21 \n", 0) == 0 &&
              fake.console.find("Usage:\n") != std::string::npos);
    }
    return 0;
  }

  const std::string& last = words.back();
  const bool drive_word = last == "a:" || last == "A:" || last == "b:" || last == "B:";
  const bool log_word = words[1].rfind("-log:", 0) == 0;
  require(run.count >= 1);
  require(run.target_drive == 1 || run.target_drive == 2);
  require(run.target_drive == ((last == "b:" || last == "B:") ? 2 : 1));
  require(run.drive_given == drive_word);
  require(run.option_words == (log_word ? 1 : 0));
  require((run.log_handle >= 0) == log_word);
  require(run.count ==
          static_cast<std::int64_t>(words.size()) - 1 - run.option_words - (drive_word ? 1 : 0));
  require(
      contains(fake.console, "\nLast argument is not a valid disk: assumed default disk A:\n") ==
      !drive_word);

  // The analysis of those path words.
  if (velm::create_file_table(run, fake)) {
    return 0;
  }
  velm::analyse_files(run, fake);
  require(run.remaining >= 0 && run.remaining <= run.count);
  std::int64_t found = 0;
  for (std::int64_t row = 0; row < run.count; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const bool waiting = run.table.kb_units[r] >= 0;
    require(waiting == (run.table.sector_units[r] >= 0));
    const velm::Description& description = run.table.descriptions[r];
    require(description.description_length ==
            (description.description.empty()
                 ? 0
                 : static_cast<std::int64_t>(description.description.size()) + 1));
    require(waiting || description.description_length == 0);
    found += waiting ? 1 : 0;
  }
  require(found == run.remaining);
  return 0;
}
