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
    EXPECT_EQ(append_description(fake, "/mnt/a", "A.C the file").ok(), c.unappendable.empty());
    std::map<std::string, std::string> files;
    for (const std::string& name : fake.files_in("/mnt/a")) {
      files[name] = *fake.contents("/mnt/a/" + name);
    }
    EXPECT_EQ(files, c.expected);
    EXPECT_EQ(fake.console, "");
  }
}

TEST(AppendDescription, EntriesFollowEachOther) {
  FakePlatform fake;
  fake.add_floppy('B', "/mnt/b", 1024, 1440);
  ASSERT_TRUE(append_description(fake, "/mnt/b", "A.C first").ok());
  ASSERT_TRUE(append_description(fake, "/mnt/b/", "\"MY FILE.TXT\" second").ok());
  EXPECT_EQ(fake.contents("/mnt/b/DESCRIPT.ION"), "A.C first\r\n\"MY FILE.TXT\" second\r\n");
}

TEST(AppendDescription, FullDiskLeavesNothingBehind) {
  FakePlatform fake;
  fake.add_floppy('A', "/mnt/a", 512, 1);
  fake.add_file("/mnt/a/BIG.DAT", std::string(512, 'b'));
  EXPECT_EQ(append_description(fake, "/mnt/a", "BIG.DAT data").error(), ENOSPC);
  EXPECT_EQ(fake.files_in("/mnt/a"), std::vector<std::string>{"BIG.DAT"});
  EXPECT_EQ(fake.console, "");
}

}  // namespace
}  // namespace velm
