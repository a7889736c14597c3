/*
 * Checks shown_name with two tables, one for control characters and malformed UTF-8, the other for
 * the bidirectional controls. Rows just outside the replaced ranges make sure that their
 * neighbours are kept.
 */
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
      {.name = "Latin-1 bytes are no UTF-8", .given = "\xE9t\xE9", .shown = "?t?"},
      {.name = "a cut sequence", .given = "a\xE2\x82", .shown = "a??"},
      {.name = "an overlong form is no sequence", .given = "\xC0\x8A", .shown = "??"},
      {.name = "a surrogate is no sequence", .given = "\xED\xA0\x80", .shown = "???"},
      {.name = "beyond U+10FFFF is no sequence", .given = "\xF4\x90\x80\x80", .shown = "????"},
      {.name = "a lead byte without its continuation",
       .given = "\xC3x\xC3\xA9",
       .shown = "?x\xC3\xA9"},
      {.name = "empty", .given = "", .shown = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An expectation rather than an assertion, so a failing row does not hide those after it.
    EXPECT_EQ(shown_name(c.given), c.shown);
  }
}

// The controls that reorder the text around them are shown as '?'; the
// characters next to them are not.
TEST(ShownName, BidirectionalControlsAreQuestionMarks) {
  struct Case {
    const char* name;
    std::string given;
    std::string shown;
  };
  // A valid control gives one mark for its three bytes: E2 80 AA decodes to U+202A, the first of
  // the embeddings, and becomes a single '?'. The 27 bytes of the row with all nine therefore give
  // nine marks.
  const std::vector<Case> cases = {
      {.name = "LRE U+202A",
       .given = "a\xE2\x80\xAA"
                "b",
       .shown = "a?b"},
      {.name = "RLO U+202E hides an extension",
       .given = "invoice\xE2\x80\xAEtxt.exe",
       .shown = "invoice?txt.exe"},
      {.name = "LRI U+2066", .given = "\xE2\x81\xA6x", .shown = "?x"},
      {.name = "PDI U+2069", .given = "x\xE2\x81\xA9", .shown = "x?"},
      {.name = "all nine",
       .given = "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE"
                "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       .shown = "?????????"},
      {.name = "U+2029 before the range stays", .given = "\xE2\x80\xA9", .shown = "\xE2\x80\xA9"},
      {.name = "U+202F after the range stays", .given = "\xE2\x80\xAF", .shown = "\xE2\x80\xAF"},
      {.name = "U+2065 before the isolates stays",
       .given = "\xE2\x81\xA5",
       .shown = "\xE2\x81\xA5"},
      {.name = "U+206A after the isolates stays", .given = "\xE2\x81\xAA", .shown = "\xE2\x81\xAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_name(c.given), c.shown);
  }
}

}  // namespace
}  // namespace velm
