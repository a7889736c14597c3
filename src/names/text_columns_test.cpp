#include "names/text_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm {
namespace {

TEST(TextColumns, WideCharactersTakeTwoColumns) {
  struct Case {
    const char* text;
    std::size_t columns;
  };
  const std::vector<Case> cases = {
      {.text = "", .columns = 0},
      {.text = "README.TXT", .columns = 10},
      {.text = "Größe.bin", .columns = 9},
      {.text = "日本語.txt", .columns = 10},
      {.text = "한국", .columns = 4},
      {.text = "ＡＢ", .columns = 4},                  // fullwidth forms
      {.text = "\xF0\x9F\x98\x80.png", .columns = 6},  // an emoji
      {.text = "e\xCC\x81", .columns = 2},             // a combining mark counts one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(columns_of(c.text), c.columns);
  }
}

TEST(TextColumns, TheEndThatFitsBehindThreeDots) {
  struct Case {
    const char* text;
    std::size_t columns;
    std::string end;
  };
  const std::vector<Case> cases = {
      {.text = "abcdefghij", .columns = 10, .end = "abcdefghij"},
      {.text = "abcdefghij", .columns = 80, .end = "abcdefghij"},
      {.text = "abcdefghij", .columns = 9, .end = "...efghij"},
      {.text = "abcdefghij", .columns = 4, .end = "...j"},
      {.text = "abcdefghij", .columns = 3, .end = ""},
      {.text = "abcdefghij", .columns = 0, .end = ""},
      {.text = "Größe.bin", .columns = 8, .end = "...e.bin"},
      {.text = "Größe.bin", .columns = 7, .end = "....bin"},
      // A wide character is never split, nor counted as one column.
      {.text = "日本語.txt", .columns = 9, .end = "...語.txt"},
      {.text = "日本語.txt", .columns = 8, .end = "....txt"},
      {.text = "日本語", .columns = 5, .end = "...語"},
      {.text = "日本語", .columns = 4, .end = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.columns));
    const std::string end = end_within(c.text, c.columns);
    EXPECT_EQ(end, c.end);
    EXPECT_LE(columns_of(end), c.columns);
  }
}

}  // namespace
}  // namespace velm
