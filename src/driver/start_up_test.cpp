#include "driver/start_up.h"

#include <gtest/gtest.h>

#include "driver/command_words.h"
#include "expected_texts.h"
#include "fake_platform.h"
#include "typed_words.h"

namespace velm {
namespace {

using expected::banner;
const std::string usage = expected::usage("/usr/bin/velm");
const std::string assumed_a = expected::assumed_a;

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::string console;
  std::optional<int> exit_code;  // nothing: the run goes on
  int target_drive = 0;          // 1 = A:, 2 = B:
  int option_words = 0;          // 1 when a log was asked for
  std::int64_t count = 0;
  std::string log_path;  // the log created, if any
};

TEST(StartUp, CommandLineTable) {
  const std::vector<Case> cases = {
      {"no arguments", {}, usage, 1, 0, 0, 0, ""},
      {"log option alone", {"-log:out.txt"}, banner + usage, 1, 0, 0, 0, ""},
      {"drive word alone", {"a:"}, banner + usage, 1, 1, 0, 0, ""},
      {"path only", {"x.c"}, banner + assumed_a, std::nullopt, 1, 0, 1, ""},
      {"c: is a path word", {"x.c", "c:"}, banner + assumed_a, std::nullopt, 1, 0, 2, ""},
      {"drive b:", {"x.c", "b:"}, banner, std::nullopt, 2, 0, 1, ""},
      {"drive B:", {"x.c", "y.c", "B:"}, banner, std::nullopt, 2, 0, 2, ""},
      {"drive A:", {"x.c", "A:"}, banner, std::nullopt, 1, 0, 1, ""},
      {"drive word only counts last", {"a:", "x.c"}, banner + assumed_a, std::nullopt, 1, 0, 2, ""},
      {"option is case-sensitive", {"-LOG:x.txt", "a.c", "b:"}, banner, std::nullopt, 2, 0, 2, ""},
      {"log and path",
       {"-log:out.txt", "a.c"},
       banner + "Creation of log file:out.txt during file(s) copy ...\n" + assumed_a,
       std::nullopt,
       1,
       1,
       1,
       "/home/user/out.txt"},
      {"log name after the first colon",
       {"-log:logs/r:1.log", "a.c", "a:"},
       banner + "Creation of log file:logs/r:1.log during file(s) copy ...\n",
       std::nullopt,
       1,
       1,
       1,
       "/home/user/logs/r:1.log"},
      {"log and drive but no path",
       {"-log:out.txt", "a:"},
       banner + "Creation of log file:out.txt during file(s) copy ...\n" + usage,
       1,
       1,
       1,
       0,
       "/home/user/out.txt"},
      {"log cannot be created",
       {"-log:missing/out.txt", "a.c"},
       banner + "Creation of log file:missing/out.txt during file(s) copy ...\n"
                "\nError: Cannot create log file:missing/out.txt\n",
       1,
       0,
       0,
       0,
       ""},
      {"empty log name",
       {"-log:", "a.c"},
       banner + "Creation of log file: during file(s) copy ...\n\nError: Cannot create log file:\n",
       1,
       0,
       0,
       0,
       ""},
      {"dash word is a path word", {"-v", "a.c", "a:"}, banner, std::nullopt, 1, 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_directory("/home/user/logs");
    std::vector<std::string> words = {"velm"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine line = parse_command_line(command_words(fake, words));
    const std::optional<CopyLog> log = start_up(fake, line);
    EXPECT_EQ(log ? std::nullopt : std::optional<int>(1), c.exit_code);
    EXPECT_EQ(fake.console, c.console);
    EXPECT_EQ(line.program, "/usr/bin/velm");
    EXPECT_EQ(fake.log_path, c.log_path);
    if (!c.exit_code) {
      EXPECT_EQ(line.drive_letter, c.target_drive == 2 ? 'B' : 'A');
      EXPECT_EQ(line.log_name.has_value(), c.option_words == 1);
      EXPECT_EQ(static_cast<std::int64_t>(line.path_words.size()), c.count);
      EXPECT_EQ(line.drive_given, c.arguments.size() > 0 &&
                                      (c.arguments.back() == "a:" || c.arguments.back() == "A:" ||
                                       c.arguments.back() == "b:" || c.arguments.back() == "B:"));
      EXPECT_EQ(fake.log_open, !c.log_path.empty());
    }
  }
}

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
  fake.locked.insert("/home/user/out.txt");
  EXPECT_FALSE(
      start_up(fake, parse_command_line(typed({"velm", "-log:out.txt", "a.c"}))).has_value());
  EXPECT_EQ(fake.console, banner +
                              "Creation of log file:out.txt during file(s) copy ...\n"
                              "\nError: Cannot create log file:out.txt\n");
}

}  // namespace
}  // namespace velm
