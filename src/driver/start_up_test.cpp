#include "driver/start_up.h"

#include <gtest/gtest.h>

#include "command/command_words.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"
#include "support/typed_words.h"

namespace velm {
namespace {

using expected::banner;
// The words begin with plain "velm", but the usage text is expected to show the full path that
// command_words finds for it.
const std::string usage = expected::usage("/usr/bin/velm");
const std::string assumed_a = expected::assumed_a;

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::string console;
  bool ends = false;          // the run ends here with exit code 1
  std::string log_path = "";  // the log created, if any
  // Checked when the run goes on:
  char letter = 'A';
  bool log = false;  // a log was asked for
  std::int64_t count = 0;
  std::string dash_file = "";  // a file named like an option, in the working directory
};

TEST(StartUp, CommandLineTable) {
  using expected::cannot_create_log;
  using expected::creating_log;
  const std::vector<Case> cases = {
      {.name = "no arguments", .arguments = {}, .console = usage, .ends = true},
      {.name = "log option alone",
       .arguments = {"-log:out.txt"},
       .console = banner + usage,
       .ends = true},
      {.name = "drive word alone", .arguments = {"a:"}, .console = banner + usage, .ends = true},
      {.name = "path only", .arguments = {"x.c"}, .console = banner + assumed_a, .count = 1},
      {.name = "c: is a path word",
       .arguments = {"x.c", "c:"},
       .console = banner + assumed_a,
       .count = 2},
      {.name = "drive b:",
       .arguments = {"x.c", "b:"},
       .console = banner,
       .letter = 'B',
       .count = 1},
      {.name = "drive B:",
       .arguments = {"x.c", "y.c", "B:"},
       .console = banner,
       .letter = 'B',
       .count = 2},
      {.name = "drive A:", .arguments = {"x.c", "A:"}, .console = banner, .count = 1},
      {.name = "drive word only counts last",
       .arguments = {"a:", "x.c"},
       .console = banner + assumed_a,
       .count = 2},
      {.name = "option is case-sensitive: a file of that name is a path word",
       .arguments = {"-LOG:x.txt", "a.c", "b:"},
       .console = banner,
       .letter = 'B',
       .count = 2,
       .dash_file = "-LOG:x.txt"},
      {.name = "log and path",
       .arguments = {"-log:out.txt", "a.c"},
       .console = banner + creating_log("out.txt") + assumed_a,
       .log_path = "/home/user/out.txt",
       .log = true,
       .count = 1},
      {.name = "log name after the first colon",
       .arguments = {"-log:logs/r:1.log", "a.c", "a:"},
       .console = banner + creating_log("logs/r:1.log"),
       .log_path = "/home/user/logs/r:1.log",
       .log = true,
       .count = 1},
      {.name = "log and drive but no path",
       .arguments = {"-log:out.txt", "a:"},
       .console = banner + creating_log("out.txt") + usage,
       .ends = true,
       .log_path = "/home/user/out.txt"},
      {.name = "log cannot be created",
       .arguments = {"-log:missing/out.txt", "a.c"},
       .console = banner + creating_log("missing/out.txt") + cannot_create_log("missing/out.txt"),
       .ends = true},
      {.name = "empty log name",
       .arguments = {"-log:", "a.c"},
       .console = banner + creating_log("") + cannot_create_log(""),
       .ends = true},
      {.name = "dash word that names a file is a path word",
       .arguments = {"-v", "a.c", "a:"},
       .console = banner,
       .count = 2,
       .dash_file = "-v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_directory("/home/user/logs");
    if (!c.dash_file.empty()) {
      fake.add_file("/home/user/" + c.dash_file, "");
    }
    std::vector<std::string> words = {"velm"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine line = parse_command_line(command_words(fake, fake, words));
    const std::optional<CopyLog> log = start_up(fake, fake, line);
    EXPECT_EQ(!log.has_value(), c.ends);
    EXPECT_EQ(fake.console, c.console);
    EXPECT_EQ(line.program, "/usr/bin/velm");
    EXPECT_EQ(fake.log_path, c.log_path);
    if (!c.ends) {
      EXPECT_EQ(line.drive_letter, c.letter);
      EXPECT_EQ(line.log_name.has_value(), c.log);
      EXPECT_EQ(static_cast<std::int64_t>(line.path_words.size()), c.count);
      EXPECT_EQ(line.drive_given, c.arguments.size() > 0 &&
                                      (c.arguments.back() == "a:" || c.arguments.back() == "A:" ||
                                       c.arguments.back() == "b:" || c.arguments.back() == "B:"));
      EXPECT_EQ(fake.log_open, !c.log_path.empty());
    }
  }
}

// Exercises the parser alone, without start_up: the option and the final drive word must both be
// taken out, leaving the two names in their typed order.
TEST(StartUp, PathWordsFollowTheOption) {
  const CommandLine line =
      parse_command_line(typed({"velm", "-log:out.txt", "one.c", "two.c", "b:"}));
  EXPECT_EQ(line.shape, LineShape::complete);
  EXPECT_EQ(line.log_name, "out.txt");
  EXPECT_EQ(line.path_words, (std::vector<std::string>{"one.c", "two.c"}));
  EXPECT_EQ(line.drive_letter, 'B');
}

TEST(StartUp, LockedLogCannotBeCreated) {
  FakePlatform fake;
  // The relative name "out.txt" used below resolves to this path, as in the table's log cases.
  fake.locked.insert("/home/user/out.txt");
  EXPECT_FALSE(
      start_up(fake, fake, parse_command_line(typed({"velm", "-log:out.txt", "a.c"}))).has_value());
  // The output stops at the failure message: neither the usage text nor the assumed drive line may
  // follow, although no drive was given.
  EXPECT_EQ(fake.console,
            banner + expected::creating_log("out.txt") + expected::cannot_create_log("out.txt"));
}

}  // namespace
}  // namespace velm
