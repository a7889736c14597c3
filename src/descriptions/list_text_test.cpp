#include "descriptions/list_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "descriptions/description_append.h"

namespace velm {
namespace {

std::string fold(std::string_view name) { return ascii_name_key(name); }

// Each entry is put in turn; the list afterwards, and after the last is taken back.
TEST(ListText, EntriesPutAndTakenBack) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> entries;
    std::string after;
    std::string after_undo;  // the last entry taken back
  };
  const std::vector<Case> cases = {
      {.name = "a new list",
       .list = "",
       .entries = {"A.C first", "B.C second"},
       .after = "A.C first\r\nB.C second\r\n",
       .after_undo = "A.C first\r\n"},
      {.name = "the line of a name takes its place, whatever the letter case",
       .list = "A.C old\r\nB.C b\r\n",
       .entries = {"a.c new"},
       .after = "a.c new\r\nB.C b\r\n",
       .after_undo = "A.C old\r\nB.C b\r\n"},
      {.name = "a line appended is found by the next put",
       .list = "B.C b\r\n",
       .entries = {"A.C one", "A.C two"},
       .after = "B.C b\r\nA.C two\r\n",
       .after_undo = "B.C b\r\nA.C one\r\n"},
      {.name = "the first line of a name counts, quoted names too",
       .list = "\"MY FILE.TXT\" one\r\n\"my file.txt\" two\r\n",
       .entries = {"\"My File.txt\" three"},
       .after = "\"My File.txt\" three\r\n\"my file.txt\" two\r\n",
       .after_undo = "\"MY FILE.TXT\" one\r\n\"my file.txt\" two\r\n"},
      {.name = "a list without a last line end",
       .list = "B.C b",
       .entries = {"A.C a"},
       .after = "B.C b\r\nA.C a\r\n",
       .after_undo = "B.C b"},
      {.name = "lines after a 0x1A byte do not count",
       .list = "B.C b\r\n\x1a"
               "A.C hidden\r\n",
       .entries = {"A.C a", "A.C again"},
       .after = "B.C b\r\n\x1a"
                "A.C hidden\r\nA.C a\r\nA.C again\r\n",
       .after_undo = "B.C b\r\n\x1a"
                     "A.C hidden\r\nA.C a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListText list(c.list, fold);
    for (const std::string& entry : c.entries) {
      list.apply(list.change_for(entry));
    }
    EXPECT_EQ(list.text(), c.after);
    list.undo();
    EXPECT_EQ(list.text(), c.after_undo);
    // The list and its index are as they were: the entry put again gives the same list.
    list.apply(list.change_for(c.entries.back()));
    EXPECT_EQ(list.text(), c.after);
  }
}

// Names compare as the disk compares them: the key given.
TEST(ListText, TakesTheFirstLineOfANameOut) {
  struct Case {
    const char* name;
    std::string list;
    std::string taken;
    std::optional<std::string> after;  // nothing: no line names it
  };
  const std::vector<Case> cases = {
      {.name = "a line in the middle, with its CR LF",
       .list = "A.C a\r\nB.C b\r\nC.C c\r\n",
       .taken = "b.c",
       .after = "A.C a\r\nC.C c\r\n"},
      {.name = "the last line without a line end",
       .list = "A.C a\r\nB.C b",
       .taken = "B.C",
       .after = "A.C a\r\n"},
      {.name = "only the first of two",
       .list = "A.C one\nA.C two\n",
       .taken = "A.C",
       .after = "A.C two\n"},
      {.name = "a quoted name", .list = "\"a b.c\" x\r\n", .taken = "a b.c", .after = ""},
      {.name = "none", .list = "A.C a\r\n", .taken = "B.C", .after = std::nullopt},
      {.name = "behind an end of file byte",
       .list = "\x1a"
               "B.C b\r\n",
       .taken = "B.C",
       .after = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListText text(c.list, fold);
    EXPECT_EQ(text.line_of(c.taken).has_value(), c.after.has_value());
    const std::optional<ListText::Change> removal = text.removal_of(c.taken);
    ASSERT_EQ(removal.has_value(), c.after.has_value());
    if (removal) {
      EXPECT_EQ(removal->bytes, *c.after);
      text.apply(*removal);
      EXPECT_EQ(text.text(), *c.after);
      text.undo();
      EXPECT_EQ(text.text(), c.list);
    }
  }
}

TEST(ListText, NamesAsTheDiskComparesThem) {
  ListText exact("A.C old\r\n", [](std::string_view name) { return std::string(name); });
  EXPECT_FALSE(exact.change_for("a.c new").replaces);
  EXPECT_TRUE(exact.change_for("A.C new").replaces);
}

}  // namespace
}  // namespace velm
