/*
 * Covers the search for a list, appending to it and the names kept out of distribution, on a fake
 * platform. The search and the names run as tables of independent cases; the append test is one
 * sequence, in which later steps rely on what earlier ones wrote.
 */
#include "descriptions/list_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace velm {
namespace {

TEST(ListFile, FindDescriptionList) {
  struct Case {
    std::string name;
    std::vector<std::string> files;  // in /src
    std::string dir;
    std::optional<std::string> found;
  };
  // Between Descript.ion and descript.ion the choice falls on the first, since 'D' sorts before
  // 'd'. The file DESCRIPT.ION/x makes DESCRIPT.ION a directory, so the exact name is passed over
  // and the listing has to supply the lower case file.
  const std::vector<Case> cases = {
      {"exact name", {"DESCRIPT.ION"}, "/src", "/src/DESCRIPT.ION"},
      {"lower case", {"descript.ion"}, "/src", "/src/descript.ion"},
      {"mixed case", {"Descript.Ion"}, "/src/", "/src/Descript.Ion"},
      {"upper case preferred",
       {"descript.ion", "DESCRIPT.ION", "Descript.ion"},
       "/src",
       "/src/DESCRIPT.ION"},
      {"same choice among other spellings",
       {"descript.ion", "Descript.ion"},
       "/src",
       "/src/Descript.ion"},
      {"none", {"main.c"}, "/src", std::nullopt},
      {"similar names are not lists", {"DESCRIPT.IONX", "DESCRIPT"}, "/src", std::nullopt},
      {"a directory of that name is not a list",
       {"DESCRIPT.ION/x", "descript.ion"},
       "/src",
       "/src/descript.ion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.add_directory("/src");
    for (const std::string& file : c.files) {
      platform.add_file("/src/" + file, "list");
    }
    EXPECT_EQ(find_description_list(platform, c.dir), c.found);
  }
}

TEST(ListFile, ListInTheWorkingDirectory) {
  FakePlatform platform;
  platform.add_file("descript.ion", "list");
  // With an empty dir the path is the bare name, with no slash before it.
  EXPECT_EQ(find_description_list(platform, ""), "descript.ion");
}

TEST(ListFile, AppendLine) {
  FakePlatform platform;
  platform.add_directory("/disk");
  EXPECT_TRUE(append_text_line(platform, "/disk/DESCRIPT.ION", "A.C first").ok());
  // The first append finds no file and so puts no break first; this one finds a line feed as the
  // last byte and adds none either.
  EXPECT_TRUE(append_text_line(platform, "/disk/DESCRIPT.ION", "B.C second").ok());
  EXPECT_EQ(platform.contents("/disk/DESCRIPT.ION"), "A.C first\r\nB.C second\r\n");

  // A last line without a line end is not continued: the entry starts a line.
  platform.add_file("/disk/old.ion", "kept");
  EXPECT_TRUE(append_text_line(platform, "/disk/old.ion", "C.C").ok());
  EXPECT_EQ(platform.contents("/disk/old.ion"), "kept\r\nC.C\r\n");

  EXPECT_TRUE(append_text_line(platform, "/disk/lines.ion", "one\ntwo").ok());
  EXPECT_EQ(platform.contents("/disk/lines.ion"), "one\r\ntwo\r\n");

  platform.unappendable.insert("/disk/DESCRIPT.ION");
  EXPECT_FALSE(append_text_line(platform, "/disk/DESCRIPT.ION", "D.C").ok());
  // A failed append must leave no part of its line behind.
  EXPECT_EQ(platform.contents("/disk/DESCRIPT.ION"), "A.C first\r\nB.C second\r\n");
  EXPECT_FALSE(append_text_line(platform, "/nodisk/DESCRIPT.ION", "D.C").ok());
}

TEST(ListFile, NeverDistributedNames) {
  struct Case {
    std::string name;
    bool hidden;
  };
  // The empty name has no first character to look at, and the dot in a.x does not count because it
  // is not the first.
  const std::vector<Case> cases = {
      {".x", true},
      {".", true},
      {"..", true},
      {"DESCRIPT.ION", true},
      {"descript.ion", true},
      {"Descript.Ion", true},
      {"DESCRIPT.IONS", false},
      {"XDESCRIPT.ION", false},
      {"DESCRIPT", false},
      {"main.c", false},
      {"a.x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_never_distributed(c.name), c.hidden);
  }
}

}  // namespace
}  // namespace velm
