#include "driver/start_up.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "platform/command_words.h"

namespace velm {
namespace {

const std::string banner = "\nVELM Ver. 1.21 \nUtility for disk filling for OS/2 2.xx\n";
const std::string usage = banner +
                          "\n"
                          "Usage:\n"
                          "/usr/bin/velm [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n"
                          "\n"
                          "Fill disk(s) in drive a: or b: (default a:)\n"
                          "with file(s) in Path1 ... PathN.\n"
                          "and generate an optional report of copied file(s) in filename.ext\n"
                          "\n"
                          "Example: VELM c:\\foo\\*.c e:\\csource\\velm\\*.cpp b:\n";
const std::string assumed_a = "\nLast argument is not a valid disk: assumed default disk A:\n";

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::string console;
  std::optional<int> exit_code;  // nothing: the run goes on
  int target_drive = 0;
  int option_words = 0;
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
    RunState run;
    run.words = {"velm"};
    run.words.insert(run.words.end(), c.arguments.begin(), c.arguments.end());
    run.words = command_words(fake, run.words);
    EXPECT_EQ(start_up(run, fake), c.exit_code);
    EXPECT_EQ(fake.console, c.console);
    EXPECT_EQ(run.program_path, "/usr/bin/velm");
    EXPECT_EQ(fake.log_path, c.log_path);
    if (!c.exit_code) {
      EXPECT_EQ(run.target_drive, c.target_drive);
      EXPECT_EQ(run.option_words, c.option_words);
      EXPECT_EQ(run.count, c.count);
      EXPECT_EQ(run.drive_given, c.arguments.size() > 0 &&
                                     (c.arguments.back() == "a:" || c.arguments.back() == "A:" ||
                                      c.arguments.back() == "b:" || c.arguments.back() == "B:"));
      EXPECT_EQ(run.log_handle >= 0, !c.log_path.empty());
    }
  }
}

TEST(StartUp, PathWordsFollowTheOption) {
  FakePlatform fake;
  RunState run;
  run.words = {"velm", "-log:out.txt", "one.c", "two.c", "b:"};
  ASSERT_EQ(start_up(run, fake), std::nullopt);
  ASSERT_EQ(run.count, 2);
  EXPECT_EQ(path_word(run, 0), "one.c");
  EXPECT_EQ(path_word(run, 1), "two.c");
  EXPECT_EQ(drive_letter(run), 'B');
}

TEST(StartUp, LockedLogCannotBeCreated) {
  FakePlatform fake;
  fake.locked.insert("/home/user/out.txt");
  RunState run;
  run.words = {"velm", "-log:out.txt", "a.c"};
  EXPECT_EQ(start_up(run, fake), 1);
  EXPECT_EQ(fake.console, banner +
                              "Creation of log file:out.txt during file(s) copy ...\n"
                              "\nError: Cannot create log file:out.txt\n");
}

}  // namespace
}  // namespace velm
