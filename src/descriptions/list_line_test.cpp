#include "descriptions/list_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "names/letter_case.h"

namespace velm {
namespace {

using namespace std::string_literals;

TEST(LineName, ReadAsTheLookupReadsNames) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<std::string> named;
  };
  // The s suffix gives a string its full length: without it the case with the zero byte first
  // would test an empty line. An empty optional is expected wherever the text ends before a name
  // is complete, and for empty quotes, which close around nothing.
  const std::vector<Case> cases = {
      {.name = "name and text", .line = "A.TXT the file", .named = "A.TXT"},
      {.name = "name alone", .line = "A.TXT", .named = "A.TXT"},
      {.name = "blanks and tabs before", .line = " \t A.TXT x", .named = "A.TXT"},
      {.name = "ended by a tab", .line = "A.TXT\tx", .named = "A.TXT"},
      {.name = "quoted", .line = "\"My File.txt\" x", .named = "My File.txt"},
      {.name = "carriage returns not read", .line = "A.T\rXT x\r", .named = "A.TXT"},
      {.name = "a zero byte ends the text", .line = "A.TXT\0 x"s, .named = "A.TXT"},
      {.name = "unterminated quote", .line = "\"My File.txt x", .named = std::nullopt},
      {.name = "empty quotes", .line = "\"\" x", .named = std::nullopt},
      {.name = "blank line", .line = " \t", .named = std::nullopt},
      {.name = "zero byte first", .line = "\0A.TXT"s, .named = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line_name(c.line), c.named);
  }
}

TEST(WithLineReplaced, TheLineOfTheNameTakesTheEntry) {
  struct Case {
    const char* name;
    std::string list;
    std::string entry;
    std::optional<std::string> replaced;
  };
  const std::vector<Case> cases = {
      {.name = "the line of the name, its line end kept",
       .list = "A.TXT old\r\nB.TXT b\r\n",
       .entry = "A.TXT new",
       .replaced = "A.TXT new\r\nB.TXT b\r\n"},
      {.name = "a later line",
       .list = "A.TXT a\r\nB.TXT old\r\nC.TXT c\r\n",
       .entry = "B.TXT new",
       .replaced = "A.TXT a\r\nB.TXT new\r\nC.TXT c\r\n"},
      {.name = "the first of two lines of the name",
       .list = "B.TXT first\r\nB.TXT second\r\n",
       .entry = "B.TXT new",
       .replaced = "B.TXT new\r\nB.TXT second\r\n"},
      {.name = "in another letter case",
       .list = "a.txt old\r\n",
       .entry = "A.TXT new",
       .replaced = "A.TXT new\r\n"},
      {.name = "quoted names",
       .list = "\"My File.txt\" old\r\n",
       .entry = "\"MY FILE.TXT\" new",
       .replaced = "\"MY FILE.TXT\" new\r\n"},
      {.name = "line feeds alone, leading blanks",
       .list = "X y\n   A.TXT old\nZ z",
       .entry = "A.TXT new",
       .replaced = "X y\nA.TXT new\nZ z"},
      {.name = "the last line without a line end",
       .list = "X y\r\nA.TXT old",
       .entry = "A.TXT new",
       .replaced = "X y\r\nA.TXT new"},
      {.name = "a name merely inside another line",
       .list = "DATA.TXT about A.TXT\r\n",
       .entry = "A.TXT new",
       .replaced = std::nullopt},
      {.name = "a name after a 0x1A byte, which ends the list",
       .list = "X y\r\n\x1a"
               "A.TXT old\r\n",
       .entry = "A.TXT new",
       .replaced = std::nullopt},
      {.name = "the line that a 0x1A byte ends, the rest kept",
       .list = "A.TXT old\x1a"
               "rest",
       .entry = "A.TXT new",
       .replaced = "A.TXT new\x1a"
                   "rest"},
      {.name = "an empty list", .list = "", .entry = "A.TXT new", .replaced = std::nullopt},
      {.name = "the first line behind a byte-order mark, the mark kept",
       .list = "\xEF\xBB\xBF"
               "A.TXT old\r\nB.TXT b\r\n",
       .entry = "A.TXT new",
       .replaced = "\xEF\xBB\xBF"
                   "A.TXT new\r\nB.TXT b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(with_line_replaced(c.list, c.entry, equals_ignoring_case), c.replaced);
  }
}

TEST(WithLineReplaced, NamesAreComparedAsTheDiskComparesThem) {
  // Under an exact comparison a.txt and A.TXT are two files, so the first call below finds no line
  // to replace.
  const SameName exact = [](std::string_view a, std::string_view b) { return a == b; };
  EXPECT_EQ(with_line_replaced("a.txt old\r\n", "A.TXT new", exact), std::nullopt);
  EXPECT_EQ(with_line_replaced("A.TXT old\r\n", "A.TXT new", exact), "A.TXT new\r\n");
}

}  // namespace
}  // namespace velm
