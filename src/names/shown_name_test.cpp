#include "names/shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm {
namespace {

using namespace std::string_literals;

TEST(ShownName, ControlCharactersAreQuestionMarks) {
  struct Case {
    const char* name;
    std::string given;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {.name = "plain", .given = "README.TXT", .shown = "README.TXT"},
      {.name = "a line feed cannot start a record",
       .given = "x.txt\n\nDisk number 7\nFORGED.TXT",
       .shown = "x.txt??Disk number 7?FORGED.TXT"},
      {.name = "escape sequences", .given = "a\x1b[31mred\x1b[0m", .shown = "a?[31mred?[0m"},
      {.name = "carriage return, tab, NUL, DEL", .given = "a\rb\tc\0d\x7f"s, .shown = "a?b?c?d?"},
      {.name = "UTF-8 letters stay", .given = "über ÜBER €.txt", .shown = "über ÜBER €.txt"},
      {.name = "a four-byte sequence stays",
       .given = "\xF0\x9F\x98\x80",
       .shown = "\xF0\x9F\x98\x80"},
      {.name = "C1 controls in UTF-8",
       .given = "a\xC2\x80"
                "b\xC2\x9F"
                "c\xC2\xA0",
       .shown = "a?b?c\xC2\xA0"},
      {.name = "a lone C1 byte",
       .given = "a\x9B"
                "31m",
       .shown = "a?31m"},
      {.name = "other bytes that are no UTF-8 stay", .given = "\xE9t\xE9", .shown = "\xE9t\xE9"},
      {.name = "a cut sequence", .given = "a\xE2\x82", .shown = "a\xE2?"},
      {.name = "an overlong form is no sequence", .given = "\xC0\x8A", .shown = "\xC0?"},
      {.name = "empty", .given = "", .shown = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_name(c.given), c.shown);
  }
}

}  // namespace
}  // namespace velm
