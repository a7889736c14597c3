#include "descriptions/description_lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace velm {
namespace {

using namespace std::string_literals;

struct LookupCase {
  const char* name;
  std::optional<std::string> list;  // /src/DESCRIPT.ION; nothing: no list
  std::string key;                  // looked up as /src/<key>
  int result;
  std::string entry;  // expected when the result is 0
};

const std::string long_text(446, 'x');
const std::string long_line = "A.C " + long_text;  // 450 characters

TEST(FindDescription, LookupRules) {
  const std::vector<LookupCase> cases = {
      {"name first on its line", "A.C the file\n"s, "A.C", 0, "A.C the file"},
      {"name inside another name", "DATA.C data\nA.C mine\n"s, "A.C", 0, "A.C mine"},
      {"only inside another name", "DATA.C data\n"s, "A.C", 1, ""},
      {"name in another line's description", "B.C replaces A.C\nA.C first\n"s, "A.C", 0,
       "A.C first"},
      {"name only in a description", "B.C replaces A.C\n"s, "A.C", 1, ""},
      {"quoted name with blanks", "X.C x\n\"MY FILE.TXT\" notes here\n"s, "MY FILE.TXT", 0,
       "\"MY FILE.TXT\" notes here"},
      {"quoted name right before its text", "\"MY FILE.TXT\"notes\n"s, "MY FILE.TXT", 0,
       "\"MY FILE.TXT\"notes"},
      {"word of a quoted name", "\"MY FILE.TXT\" notes\n"s, "FILE.TXT", 1, ""},
      {"unterminated quote names nothing", "\"A.C desc\n"s, "A.C", 1, ""},
      {"quoted plain name", "\"A.C\" desc\n"s, "A.C", 0, "\"A.C\" desc"},
      {"leading blanks and tabs", "B.C b\n  \t A.C indented\n"s, "A.C", 0, "A.C indented"},
      {"leading blanks on the first line", "   A.C indented\n"s, "A.C", 0, "A.C indented"},
      {"leading vertical tab and form feed", "\v\fA.C x\n"s, "A.C", 0, "A.C x"},
      {"name ends at a tab", "A.C\tthe file\n"s, "A.C", 0, "A.C\tthe file"},
      {"name ends at a form feed", "A.C\fthe file\n"s, "A.C", 0, "A.C\fthe file"},
      {"byte 0xA0 is not white space",
       "\xA0"
       "A.C x\n"s,
       "A.C", 1, ""},
      {"name without a description", "A.C\n"s, "A.C", 0, "A.C"},
      {"trailing white space kept", "A.C x  \n"s, "A.C", 0, "A.C x  "},
      {"empty first line", "\nA.C x\n"s, "A.C", 0, "A.C x"},
      {"empty lines between", "B.C b\n\n\n  \nA.C x\n"s, "A.C", 0, "A.C x"},
      {"first of two lines wins", "A.C one\nA.C two\n"s, "A.C", 0, "A.C one"},
      {"line of 450 characters", long_line + "\nB.C b\n", "A.C", 0, long_line},
      {"line after a long line", long_line + "\nB.C b\n", "B.C", 0, "B.C b"},
      {"key beyond 199 in a long line", "B.C " + std::string(250, 'y') + " A.C x\n", "A.C", 1, ""},
      {"zero byte ends the text", "A.C first\0hidden\nB.C b\n"s, "A.C", 0, "A.C first"},
      {"zero byte right after the name", "A.C\0 x\n"s, "A.C", 0, "A.C"},
      {"zero byte before the name", "\0A.C x\n"s, "A.C", 1, ""},
      {"line ends LF", "A.C one\nB.C two\n"s, "B.C", 0, "B.C two"},
      {"line ends CR LF", "A.C one\r\nB.C two\r\n"s, "B.C", 0, "B.C two"},
      {"lone carriage return removed", "A.C o\rne\r\n"s, "A.C", 0, "A.C one"},
      {"carriage returns only: one line", "A.C one\rB.C two\r"s, "B.C", 1, ""},
      {"final line without line end", "B.C b\nA.C last"s, "A.C", 0, "A.C last"},
      {"0x1A ends the list", "A.C one\n\x1A\nB.C two\n"s, "B.C", 1, ""},
      {"before 0x1A", "A.C one\n\x1A\nB.C two\n"s, "A.C", 0, "A.C one"},
      {"0x1A inside a line", "A.C one\x1A two\n"s, "A.C", 0, "A.C one"},
      {"letter case of the key", "readme.txt x\n"s, "README.TXT", 1, ""},
      {"exact letter case", "readme.txt x\nREADME.TXT y\n"s, "README.TXT", 0, "README.TXT y"},
      {"key without extension", "MAKEFILE rules\n"s, "MAKEFILE", 0, "MAKEFILE rules"},
      {"empty list", ""s, "A.C", 1, ""},
      {"only white space", "  \n\t\n"s, "A.C", 1, ""},
      {"no list", std::nullopt, "A.C", 2, ""},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/src/" + c.key, "data");
    if (c.list) {
      fake.add_file("/src/DESCRIPT.ION", *c.list);
    }
    DescriptionCache cache;
    std::string entry = "unchanged";
    EXPECT_EQ(find_description(fake, cache, "/src/" + c.key, entry), c.result);
    EXPECT_EQ(entry, c.result == 0 ? c.entry : "unchanged");
  }
}

TEST(FindDescription, ListNameAndDirectory) {
  struct Case {
    const char* name;
    std::string list_path;
    std::string path;
    int result;
  };
  const std::vector<Case> cases = {
      {"list in lower case", "/src/descript.ion", "/src/A.C", 0},
      {"list in mixed case", "/src/Descript.Ion", "/src/A.C", 0},
      {"working directory", "/home/user/DESCRIPT.ION", "A.C", 0},
      {"relative directory", "/home/user/sub/DESCRIPT.ION", "sub/A.C", 0},
      {"dot directory", "/home/user/DESCRIPT.ION", "./A.C", 0},
      {"list of another directory", "/other/DESCRIPT.ION", "/src/A.C", 2},
      {"list of the parent directory", "/DESCRIPT.ION", "/src/A.C", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file(c.path, "data");
    fake.add_file(c.list_path, "A.C the file\n");
    DescriptionCache cache;
    std::string entry;
    EXPECT_EQ(find_description(fake, cache, c.path, entry), c.result);
    if (c.result == 0) {
      EXPECT_EQ(entry, "A.C the file");
    }
  }
}

// A list that cannot be read, or a directory by the list's name, is no list.
TEST(FindDescription, UnusableListIsNoList) {
  struct Case {
    const char* name;
    bool unreadable;  // else a directory stands at the list's name
  };
  for (const Case& c :
       {Case{"unreadable list", true}, Case{"directory named like the list", false}}) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/src/A.C", "data");
    if (c.unreadable) {
      fake.add_file("/src/DESCRIPT.ION", "A.C the file\n");
      fake.unreadable.insert("/src/DESCRIPT.ION");
    } else {
      fake.add_directory("/src/DESCRIPT.ION");
    }
    DescriptionCache cache;
    std::string entry;
    EXPECT_EQ(find_description(fake, cache, "/src/A.C", entry), 2);
  }
}

// One cache over many lookups in several directories gives what a fresh
// read of the list gives for every single lookup.
TEST(FindDescription, CacheGivesTheResultsOfFreshReads) {
  FakePlatform fake;
  fake.add_file("/one/DESCRIPT.ION",
                "A.C first\nDATA.C data about A.C\n\nA.C second\n\"B C.TXT\" b\n");
  fake.add_file("/two/descript.ion", "  A.C two\r\nE.C\0e\n"s);
  fake.add_file("/home/user/DESCRIPT.ION", "A.C here\n");
  const std::vector<std::string> paths = {"/one/A.C", "/one/DATA.C", "/one/B C.TXT", "/one/X.C",
                                          "/two/A.C", "/two/E.C",    "/two/DATA.C",  "/three/A.C",
                                          "A.C",      "/one/A.C",    "/two/A.C",     "/three/A.C",
                                          "X.C"};
  DescriptionCache shared;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::string cached = "none";
    std::string fresh = "none";
    DescriptionCache single;
    EXPECT_EQ(find_description(fake, shared, path, cached),
              find_description(fake, single, path, fresh));
    EXPECT_EQ(cached, fresh);
  }
  EXPECT_EQ(shared.directories.size(), 4u);
}

TEST(FindDescription, ListIsReadOncePerDirectory) {
  FakePlatform fake;
  fake.add_file("/src/DESCRIPT.ION", "A.C first\n");
  DescriptionCache cache;
  std::string entry;
  ASSERT_EQ(find_description(fake, cache, "/src/A.C", entry), 0);
  fake.add_file("/src/DESCRIPT.ION", "A.C changed\nB.C b\n");
  EXPECT_EQ(find_description(fake, cache, "/src/B.C", entry), 1);
  EXPECT_EQ(find_description(fake, cache, "/src/A.C", entry), 0);
  EXPECT_EQ(entry, "A.C first");
}

}  // namespace
}  // namespace velm
