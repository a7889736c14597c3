/*
 * Checks putting entries into a description list and taking them back, on a fake platform with a
 * mounted floppy. The tests compare whole file contents, so line ends, the letter case of the
 * list's name and stray files all count. The failure tests also check that the disk is left as it
 * was.
 */
#include "descriptions/description_append.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace std::string_literals;

struct AppendCase {
  const char* name;
  std::map<std::string, std::string> existing;  // file name in /mnt/a -> contents
  std::set<std::string> unappendable;           // file names in /mnt/a
  std::map<std::string, std::string> expected;  // every file in /mnt/a afterwards
};

TEST(AppendDescription, TargetList) {
  // None of these lists has a line for A.C, so each case goes the appending way; replacing a line
  // is tested further down.
  const std::vector<AppendCase> cases = {
      {"new list", {}, {}, {{"DESCRIPT.ION", "A.C the file\r\n"}}},
      {"after a final line end",
       {{"DESCRIPT.ION", "OLD.C old\r\n"}},
       {},
       {{"DESCRIPT.ION", "OLD.C old\r\nA.C the file\r\n"}}},
      {"no final line end: the entry starts a line of its own",
       {{"DESCRIPT.ION", "OLD.C old"}},
       {},
       {{"DESCRIPT.ION", "OLD.C old\r\nA.C the file\r\n"}}},
      {"a final carriage return alone is no line end",
       {{"DESCRIPT.ION", "OLD.C old\r"}},
       {},
       {{"DESCRIPT.ION", "OLD.C old\r\r\nA.C the file\r\n"}}},
      {"after a 0x1A byte",
       {{"DESCRIPT.ION", "OLD.C old\r\n\x1A"}},
       {},
       {{"DESCRIPT.ION",
         "OLD.C old\r\n\x1A"
         "A.C the file\r\n"}}},
      {"list in another letter case",
       {{"descript.ion", "OLD.C old\r\n"}},
       {},
       {{"descript.ion", "OLD.C old\r\nA.C the file\r\n"}}},
      {"unwritable list",
       {{"DESCRIPT.ION", "OLD.C old\r\n"}},
       {"DESCRIPT.ION"},
       {{"DESCRIPT.ION", "OLD.C old\r\n"}}},
      {"unwritable new list", {}, {"DESCRIPT.ION"}, {}},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_floppy('A', "/mnt/a", 512, 2847);
    for (const auto& [name, contents] : c.existing) {
      fake.add_file("/mnt/a/" + name, contents);
    }
    for (const std::string& name : c.unappendable) {
      fake.unappendable.insert("/mnt/a/" + name);
    }
    // A case expects failure exactly when it names an unappendable file, so it needs no field for
    // the result.
    EXPECT_EQ(append_description(fake, "/mnt/a", "A.C the file").ok(), c.unappendable.empty());
    std::map<std::string, std::string> files;
    // Reads back every file in the directory, so a second list under another letter case or a
    // leftover file fails the comparison.
    for (const std::string& name : fake.files_in("/mnt/a")) {
      files[name] = *fake.contents("/mnt/a/" + name);
    }
    EXPECT_EQ(files, c.expected);
    // Errors come back as results; nothing is printed.
    EXPECT_EQ(fake.console, "");
  }
}

TEST(AppendDescription, EntriesFollowEachOther) {
  FakePlatform fake;
  fake.add_floppy('B', "/mnt/b", 1024, 1440);
  ASSERT_TRUE(append_description(fake, "/mnt/b", "A.C first").ok());
  // The root with a slash at its end must lead to the same list as the one without.
  ASSERT_TRUE(append_description(fake, "/mnt/b/", "\"MY FILE.TXT\" second").ok());
  EXPECT_EQ(fake.contents("/mnt/b/DESCRIPT.ION"), "A.C first\r\n\"MY FILE.TXT\" second\r\n");
}

TEST(AppendDescription, FullDiskLeavesNothingBehind) {
  FakePlatform fake;
  // The disk has a single cluster of 512 bytes and BIG.DAT fills it, so there is no room for a
  // list.
  fake.add_floppy('A', "/mnt/a", 512, 1);
  fake.add_file("/mnt/a/BIG.DAT", std::string(512, 'b'));
  EXPECT_EQ(append_description(fake, "/mnt/a", "BIG.DAT data").error(), ENOSPC);
  // A list created before the write failed must be gone again.
  EXPECT_EQ(fake.files_in("/mnt/a"), std::vector<std::string>{"BIG.DAT"});
  EXPECT_EQ(fake.console, "");
}

// A line for a name the list holds takes the place of that line, the list
// rewritten whole; taking it back gives the list exactly as it was.
TEST(AppendDescription, LineOfANameTheListHolds) {
  struct Case {
    const char* name;
    std::string list_name;
    std::string before;
    std::string entry;
    std::string after;
  };
  // The new line takes the entry's spelling of the name, but the line end stays as it was: "a.c
  // old" at the end of the list, without a line end, becomes "A.C the file", also without one.
  const std::vector<Case> cases = {
      {"replaced", "DESCRIPT.ION", "A.C old\r\nB.C b\r\n", "A.C the file",
       "A.C the file\r\nB.C b\r\n"},
      {"in another letter case, in a list in another letter case", "descript.ion",
       "OTHER x\r\na.c old", "A.C the file", "OTHER x\r\nA.C the file"},
      {"the same line again", "DESCRIPT.ION", "A.C the file\r\n", "A.C the file",
       "A.C the file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_floppy('A', "/mnt/a", 512, 2847);
    const std::string path = "/mnt/a/" + c.list_name;
    fake.add_file(path, c.before);
    const Result<ListAppend> put = append_description(fake, "/mnt/a", c.entry);
    ASSERT_TRUE(put.ok());
    // The list keeps its own letter case, and the copy written beside it must not remain.
    EXPECT_EQ(fake.files_in("/mnt/a"), std::vector<std::string>{c.list_name});
    EXPECT_EQ(fake.contents(path), c.after);
    // Also holds for the case where the same line was put again and nothing was written.
    ASSERT_TRUE(take_back_description(fake, *put).ok());
    EXPECT_EQ(fake.contents(path), c.before);
  }
}

// A list that cannot be rewritten stays as it was.
TEST(AppendDescription, LineThatCannotBeReplaced) {
  struct Case {
    const char* name;
    std::uint64_t clusters;  // of the disk
    bool unwritable;
    int error;
  };
  for (const Case& c : {Case{"unwritable list", 2847, true, EACCES},
                        Case{"no room for a second copy of the list", 1, false, ENOSPC}}) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_floppy('A', "/mnt/a", 512, c.clusters);
    // The list is 9 + 500 + 2 = 511 bytes long, so it fits the one cluster of the second case and
    // leaves none for the copy that a rewrite needs.
    const std::string before = "A.C old\r\n" + std::string(500, 'x') + "\r\n";
    fake.add_file("/mnt/a/DESCRIPT.ION", before);
    if (c.unwritable) {
      // The mark stops the rewriting of an existing list as well as appending to it.
      fake.unappendable.insert("/mnt/a/DESCRIPT.ION");
    }
    EXPECT_EQ(append_description(fake, "/mnt/a", "A.C new").error(), c.error);
    EXPECT_EQ(fake.contents("/mnt/a/DESCRIPT.ION"), before);
  }
}

}  // namespace
}  // namespace velm
