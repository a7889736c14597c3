#include "command/command_line.h"

#include <gtest/gtest.h>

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
      {.name = "the log option only first",
       .words = {"velm", "a.c", "-log:x"},
       .shape = LineShape::complete,
       .drive_letter = 'A',
       .path_words = {"a.c", "-log:x"}},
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
      {.name = "words like options that are none of velm's",
       .words = {"velm", "a.c", "--format", "--nul", "-H", "--files-from", "---help"},
       .shape = LineShape::complete,
       .path_words = {"a.c", "--format", "--nul", "-H", "--files-from", "---help"}},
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
