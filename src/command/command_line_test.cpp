#include "command/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/typed_words.h"

namespace velm {
namespace {

// What the words mean, before anything is printed or opened.
TEST(CommandLine, Meanings) {
  struct Case {
    const char* name;
    std::vector<std::string> words{};
    LineShape shape = LineShape::usage;
    std::optional<std::string> log_name{};
    char drive_letter = 'A';
    bool drive_given = false;
    std::vector<std::string> path_words{};
    std::vector<std::string> files_from{};
    std::string faulty_word{};
  };
  const std::vector<Case> cases = {
      {.name = "no arguments", .words = {"velm"}, .shape = LineShape::usage, .drive_letter = 'A'},
      {.name = "no words at all", .words = {}, .shape = LineShape::usage, .drive_letter = 'A'},
      {.name = "log option alone",
       .words = {"velm", "-log:x"},
       .shape = LineShape::usage_after_banner,
       .log_name = "x",
       .drive_letter = 'A'},
      {.name = "drive word alone",
       .words = {"velm", "b:"},
       .shape = LineShape::usage_after_log,
       .drive_letter = 'B',
       .drive_given = true},
      {.name = "log and drive word",
       .words = {"velm", "-log:x", "A:"},
       .shape = LineShape::usage_after_log,
       .log_name = "x",
       .drive_letter = 'A',
       .drive_given = true},
      {.name = "empty log name",
       .words = {"velm", "-log:", "a.c"},
       .shape = LineShape::complete,
       .log_name = "",
       .drive_letter = 'A',
       .path_words = {"a.c"}},
      {.name = "log name after the first colon",
       .words = {"velm", "-log:c:\\tmp\\r.log", "a.c", "B:"},
       .shape = LineShape::complete,
       .log_name = "c:\\tmp\\r.log",
       .drive_letter = 'B',
       .drive_given = true,
       .path_words = {"a.c"}},
      {.name = "the log option only first: elsewhere it names no file",
       .words = {"velm", "a.c", "-log:x"},
       .shape = LineShape::unknown_option,
       .drive_letter = 'A',
       .faulty_word = "-log:x"},
      {.name = "c: is a path word",
       .words = {"velm", "x.c", "c:"},
       .shape = LineShape::complete,
       .drive_letter = 'A',
       .path_words = {"x.c", "c:"}},
      {.name = "each file list adds, in order",
       .words = {"velm", "--files-from=one", "--null", "--files-from=two", "a:"},
       .shape = LineShape::complete,
       .drive_letter = 'A',
       .drive_given = true,
       .files_from = {"one", "two"}},
      {.name = "an option word among the path words",
       .words = {"velm", "-log:x", "a.c", "--dry-run", "b.c", "a:"},
       .shape = LineShape::option_after_path,
       .log_name = "x",
       .drive_letter = 'A',
       .drive_given = true,
       .faulty_word = "--dry-run"},
      {.name = "an option word as the last word",
       .words = {"velm", "a.c", "--files-from=list"},
       .shape = LineShape::option_after_path,
       .faulty_word = "--files-from=list"},
      {.name = "after --, option words are path words",
       .words = {"velm", "--dry-run", "--", "a.c", "--null", "-h"},
       .shape = LineShape::complete,
       .path_words = {"a.c", "--null", "-h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parse_command_line(typed(c.words));
    EXPECT_EQ(line.shape, c.shape);
    EXPECT_EQ(line.log_name, c.log_name);
    EXPECT_EQ(line.drive_letter, c.drive_letter);
    EXPECT_EQ(line.drive_given, c.drive_given);
    EXPECT_EQ(line.path_words, c.path_words);
    EXPECT_EQ(line.files_from, c.files_from);
    EXPECT_EQ(line.faulty_word, c.faulty_word);
  }
}

// Single letters alone or together, and values after '=' or in the next word.
TEST(CommandLine, LettersAndValues) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    LineShape shape = LineShape::complete;
    bool dry_run = false;
    bool quiet = false;
    bool recursive = false;
    unsigned format_kb = 1440;
    bool labelled = false;
    std::optional<std::string> lists{};
    std::vector<std::string> files_from{};
    std::vector<std::string> path_words{};
    bool together = false;
    std::string faulty_word{};
    std::size_t options_end = 1;
  };
  const std::vector<Case> cases = {
      {.name = "-n",
       .words = {"velm", "-n", "a.c", "a:"},
       .dry_run = true,
       .path_words = {"a.c"},
       .options_end = 2},
      {.name = "-q",
       .words = {"velm", "-q", "a.c"},
       .quiet = true,
       .path_words = {"a.c"},
       .options_end = 2},
      {.name = "--quiet",
       .words = {"velm", "--quiet", "a.c"},
       .quiet = true,
       .path_words = {"a.c"},
       .options_end = 2},
      {.name = "letters together",
       .words = {"velm", "-rnq", "a.c"},
       .dry_run = true,
       .quiet = true,
       .recursive = true,
       .path_words = {"a.c"},
       .options_end = 2},
      {.name = "letters together and apart",
       .words = {"velm", "-rn", "-q", "--split", "a.c"},
       .dry_run = true,
       .quiet = true,
       .recursive = true,
       .path_words = {"a.c"},
       .options_end = 4},
      {.name = "--together with -r",
       .words = {"velm", "-rn", "--together", "a.c"},
       .dry_run = true,
       .recursive = true,
       .path_words = {"a.c"},
       .together = true,
       .options_end = 3},
      {.name = "--together without -r",
       .words = {"velm", "-n", "--together", "a.c"},
       .shape = LineShape::together_alone,
       .dry_run = true,
       .together = true},
      {.name = "help among letters",
       .words = {"velm", "-rh", "a.c"},
       .shape = LineShape::help,
       .recursive = true,
       .options_end = 1},
      {.name = "a format after a blank",
       .words = {"velm", "--format", "720", "a.c"},
       .format_kb = 720,
       .path_words = {"a.c"},
       .options_end = 3},
      {.name = "a format after =",
       .words = {"velm", "--format=720", "a.c"},
       .format_kb = 720,
       .path_words = {"a.c"},
       .options_end = 2},
      {.name = "a bad format after a blank",
       .words = {"velm", "--format", "1000", "a.c"},
       .shape = LineShape::unknown_format,
       .faulty_word = "1000"},
      {.name = "a label after a blank, one that looks like an option",
       .words = {"velm", "--label", "-r", "a.c"},
       .labelled = true,
       .path_words = {"a.c"},
       .options_end = 3},
      {.name = "lists after a blank",
       .words = {"velm", "--lists", "p%d.txt", "-n", "a.c"},
       .dry_run = true,
       .lists = "p%d.txt",
       .path_words = {"a.c"},
       .options_end = 4},
      {.name = "file lists after a blank and after =",
       .words = {"velm", "--files-from", "one", "--files-from=two", "a:"},
       .files_from = {"one", "two"},
       .options_end = 4},
      {.name = "standard input after a blank",
       .words = {"velm", "-n", "--files-from", "-", "a:"},
       .dry_run = true,
       .files_from = {"-"},
       .options_end = 4},
      {.name = "no value after the last word",
       .words = {"velm", "-n", "--label"},
       .shape = LineShape::value_missing,
       .dry_run = true,
       .faulty_word = "--label",
       .options_end = 2},
      {.name = "a flag takes no value",
       .words = {"velm", "--dry-run=yes", "a.c"},
       .shape = LineShape::unknown_option,
       .faulty_word = "--dry-run=yes"},
      {.name = "a value option among the path words",
       .words = {"velm", "a.c", "--format", "720", "a:"},
       .shape = LineShape::option_after_path,
       .faulty_word = "--format"},
      {.name = "letters among the path words",
       .words = {"velm", "a.c", "-rn", "a:"},
       .shape = LineShape::option_after_path,
       .faulty_word = "-rn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parse_command_line(typed(c.words));
    EXPECT_EQ(line.shape, c.shape);
    EXPECT_EQ(line.dry_run, c.dry_run);
    EXPECT_EQ(line.quiet, c.quiet);
    EXPECT_EQ(line.recursive, c.recursive);
    EXPECT_EQ(line.together, c.together);
    EXPECT_EQ(line.format_kb, c.format_kb);
    EXPECT_EQ(line.label.has_value(), c.labelled);
    EXPECT_EQ(line.lists, c.lists);
    EXPECT_EQ(line.files_from, c.files_from);
    EXPECT_EQ(line.path_words, c.path_words);
    EXPECT_EQ(line.faulty_word, c.faulty_word);
    if (c.shape == LineShape::complete || c.shape == LineShape::help) {
      EXPECT_EQ(line.options_end, c.options_end);
    }
  }
}

// --restore reads the drive's disks back: only the log, --quiet and the drive go with it;
// --verify reads each disk back and --continue goes on from a series.
TEST(CommandLine, RestoreVerifyAndContinue) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    LineShape shape = LineShape::complete;
    std::optional<std::string> restore{};
    bool verify = false;
    bool continue_series = false;
    std::optional<std::string> log_name{};
    char drive_letter = 'A';
    std::string faulty_word{};
  };
  const std::vector<Case> cases = {
      {.name = "a restore after =", .words = {"velm", "--restore=out", "a:"}, .restore = "out"},
      {.name = "a restore after a blank, with the log and quiet",
       .words = {"velm", "-q", "--restore", "out", "-log:r.log", "b:"},
       .restore = "out",
       .log_name = "r.log",
       .drive_letter = 'B'},
      {.name = "a restore without the drive word",
       .words = {"velm", "--restore=out"},
       .restore = "out"},
      {.name = "a restore and its log alone",
       .words = {"velm", "--restore=out", "-log:r.log"},
       .restore = "out",
       .log_name = "r.log"},
      {.name = "a restore into nothing",
       .words = {"velm", "--restore=", "a:"},
       .shape = LineShape::value_missing,
       .faulty_word = "--restore"},
      {.name = "a restore with a path word",
       .words = {"velm", "--restore=out", "src", "a:"},
       .shape = LineShape::restore_with_paths,
       .restore = "out",
       .faulty_word = "src"},
      {.name = "a restore with a path word after --",
       .words = {"velm", "--restore=out", "--", "-src", "a:"},
       .shape = LineShape::restore_with_paths,
       .restore = "out",
       .faulty_word = "-src"},
      {.name = "a restore with an option of a filling run",
       .words = {"velm", "-r", "--restore=out", "a:"},
       .shape = LineShape::restore_with_option,
       .restore = "out",
       .faulty_word = "--recursive"},
      {.name = "a restore that is verified",
       .words = {"velm", "--restore=out", "--verify", "a:"},
       .shape = LineShape::restore_with_option,
       .restore = "out",
       .verify = true,
       .faulty_word = "--verify"},
      {.name = "a restore that goes on",
       .words = {"velm", "--continue", "--restore", "out", "a:"},
       .shape = LineShape::restore_with_option,
       .restore = "out",
       .continue_series = true,
       .faulty_word = "--continue"},
      {.name = "verify and continue",
       .words = {"velm", "--verify", "--continue", "a.c", "a:"},
       .verify = true,
       .continue_series = true},
      {.name = "a plan is not verified",
       .words = {"velm", "--verify", "-n", "a.c", "a:"},
       .shape = LineShape::verify_with_dry_run,
       .verify = true},
      {.name = "a plan goes on",
       .words = {"velm", "--continue", "-n", "a.c", "a:"},
       .continue_series = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parse_command_line(typed(c.words));
    EXPECT_EQ(line.shape, c.shape);
    EXPECT_EQ(line.restore, c.restore);
    EXPECT_EQ(line.verify, c.verify);
    EXPECT_EQ(line.continue_series, c.continue_series);
    EXPECT_EQ(line.faulty_word, c.faulty_word);
    if (c.shape == LineShape::complete) {
      EXPECT_EQ(line.log_name, c.log_name);
      EXPECT_EQ(line.drive_letter, c.drive_letter);
      EXPECT_TRUE(line.path_words.empty() || !c.restore);
    }
  }
}

// A word that begins with a dash and is none of velm's options: unknown
// when it names no file, before the first "--" wherever it stands.
TEST(CommandLine, DashWords) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> existing{};  // the dash words that name a file
    LineShape shape = LineShape::complete;
    std::optional<std::string> log_name{};
    std::vector<std::string> path_words{};
    std::string faulty_word{};
  };
  const std::vector<Case> cases = {
      {.name = "an unknown letter",
       .words = {"velm", "-v", "a.c", "a:"},
       .shape = LineShape::unknown_option,
       .faulty_word = "-v"},
      {.name = "an unknown letter among known ones",
       .words = {"velm", "-rV", "a.c", "a:"},
       .shape = LineShape::unknown_option,
       .faulty_word = "-rV"},
      {.name = "the log option in upper case",
       .words = {"velm", "-LOG:x.txt", "a.c", "b:"},
       .shape = LineShape::unknown_option,
       .faulty_word = "-LOG:x.txt"},
      {.name = "among the path words",
       .words = {"velm", "a.c", "--nul", "b.c", "a:"},
       .shape = LineShape::unknown_option,
       .faulty_word = "--nul"},
      {.name = "after the log option",
       .words = {"velm", "-log:x", "-H", "a.c"},
       .shape = LineShape::unknown_option,
       .log_name = "x",
       .faulty_word = "-H"},
      {.name = "one that names a file is a path word",
       .words = {"velm", "-x", "a.c", "a:"},
       .existing = {"-x"},
       .path_words = {"-x", "a.c"}},
      {.name = "among the path words, one with two dashes that names a file",
       .words = {"velm", "a.c", "---help", "a:"},
       .existing = {"---help"},
       .path_words = {"a.c", "---help"}},
      {.name = "in the options' place, two dashes are an option's even for a file",
       .words = {"velm", "--x", "a.c"},
       .existing = {"--x"},
       .shape = LineShape::unknown_option,
       .faulty_word = "--x"},
      {.name = "a dash alone is a path word", .words = {"velm", "-", "a:"}, .path_words = {"-"}},
      {.name = "-- among the path words ends the options",
       .words = {"velm", "a.c", "--", "-x", "--dry-run", "a:"},
       .path_words = {"a.c", "-x", "--dry-run"}},
      {.name = "after the first --, a second is a path word",
       .words = {"velm", "--", "a.c", "--", "-n"},
       .path_words = {"a.c", "--", "-n"}},
      {.name = "-- between the log option and the path words",
       .words = {"velm", "-log:x", "--", "-n", "a:"},
       .log_name = "x",
       .path_words = {"-n"}},
      {.name = "-- and the drive word alone",
       .words = {"velm", "a.c", "--", "a:"},
       .path_words = {"a.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CommandWord> words = typed(c.words);
    for (CommandWord& word : words) {
      word.names_file =
          std::find(c.existing.begin(), c.existing.end(), word.text) != c.existing.end();
    }
    const CommandLine line = parse_command_line(words);
    EXPECT_EQ(line.shape, c.shape);
    EXPECT_EQ(line.log_name, c.log_name);
    EXPECT_EQ(line.path_words, c.path_words);
    EXPECT_EQ(line.faulty_word, c.faulty_word);
  }
}

// --lists names the lists by a pattern with one number field; the last one given holds.
TEST(CommandLine, Lists) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    LineShape shape = LineShape::complete;
    std::optional<std::string> lists{};
    std::string faulty_word{};
  };
  const std::vector<Case> cases = {
      {.name = "a pattern",
       .words = {"velm", "--lists=part%02d.txt", "a.c"},
       .lists = "part%02d.txt"},
      {.name = "the last holds",
       .words = {"velm", "--lists=a%d", "--lists=b%d", "a.c"},
       .lists = "b%d"},
      {.name = "no number field",
       .words = {"velm", "--lists=part.txt", "a.c"},
       .shape = LineShape::bad_list_name,
       .faulty_word = "part.txt"},
      {.name = "a bad field after a good pattern",
       .words = {"velm", "--lists=a%d", "--lists=b%i", "a.c"},
       .shape = LineShape::bad_list_name,
       .lists = "a%d",
       .faulty_word = "b%i"},
      {.name = "among the path words",
       .words = {"velm", "a.c", "--lists=a%d"},
       .shape = LineShape::option_after_path,
       .faulty_word = "--lists=a%d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parse_command_line(typed(c.words));
    EXPECT_EQ(line.shape, c.shape);
    EXPECT_EQ(line.lists, c.lists);
    EXPECT_EQ(line.faulty_word, c.faulty_word);
  }
}

// velm's own pattern expansion makes path words, never options.
TEST(CommandLine, ExpandedOptionWordsArePathWords) {
  const CommandLine line =
      parse_command_line({{"velm", false}, {"a.c", false}, {"--null", true}, {"a:", false}});
  EXPECT_EQ(line.shape, LineShape::complete);
  EXPECT_EQ(line.path_words, (std::vector<std::string>{"a.c", "--null"}));
}

}  // namespace
}  // namespace velm
