/*
 * Checks which line of a description list read_descriptions gives for a file, and how it shares
 * one read among many files. The first tests go through look_up, which asks for a single path and
 * turns the callback and the lists read into one of three outcomes. The later tests call
 * read_descriptions with several rows and collect the entries by row, so that a row without an
 * entry is simply missing from the map. All lists live on a fake platform, which can also make
 * reads fail or stop early.
 */
#include "descriptions/description_lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace std::string_literals;

// read_descriptions returns no such value; look_up works it out from whether the callback ran and
// whether a list was added to lists_read.
enum class EntryLookup {
  found,       // the entry is there
  not_listed,  // the list was read but has no line for the file
  no_list,     // there is no readable list
};
// Short names for the case tables. A local variable called found hides the first one, which is why
// some tests write EntryLookup::found in full.
constexpr EntryLookup found = EntryLookup::found;
constexpr EntryLookup not_listed = EntryLookup::not_listed;
constexpr EntryLookup no_list = EntryLookup::no_list;

struct DescriptionEntry {
  EntryLookup outcome = EntryLookup::no_list;
  std::string entry;  // "" unless found
};

// The entry of the file path names, as read_descriptions gives it for that
// file alone.
DescriptionEntry look_up(FakePlatform& fake, const std::string& path) {
  // Optional, so that a callback that never ran differs from one that gave an empty entry.
  std::optional<std::string> entry;
  std::vector<FileStatus> lists;
  read_descriptions(
      fake, {path}, {0}, [&](std::size_t, std::string found) { entry = std::move(found); }, lists);
  if (entry) {
    return {EntryLookup::found, *entry};
  }
  // Without an entry, only lists tells the two remaining outcomes apart: a list that was read is
  // added to it even when no line matched.
  return {lists.empty() ? EntryLookup::no_list : EntryLookup::not_listed, {}};
}

// An empty list and no list are different cases: "" makes an empty file and expects not_listed,
// while nothing makes no file and expects no_list.
struct LookupCase {
  const char* name;
  std::optional<std::string> list;  // /src/DESCRIPT.ION; nothing: no list
  std::string key;                  // looked up as /src/<key>
  EntryLookup result;
  std::string entry;  // expected when found
};

// Together with the four characters of "A.C " this makes the 450 of long_line. It must be defined
// first, as long_line is built from it when the program starts.
const std::string long_text(446, 'x');
const std::string long_line = "A.C " + long_text;  // 450 characters

TEST(ReadDescriptions, LookupRules) {
  // The s suffix keeps the whole literal, with its length, where a plain one would end at the
  // first zero byte and lose the part under test. The literal with 0xA0 is split because the A of
  // A.C is a hex digit and would be taken into the escape.
  const std::vector<LookupCase> cases = {
      {"name first on its line", "A.C the file\n"s, "A.C", found, "A.C the file"},
      {"name inside another name", "DATA.C data\nA.C mine\n"s, "A.C", found, "A.C mine"},
      {"only inside another name", "DATA.C data\n"s, "A.C", not_listed, ""},
      {"name in another line's description", "B.C replaces A.C\nA.C first\n"s, "A.C", found,
       "A.C first"},
      {"name only in a description", "B.C replaces A.C\n"s, "A.C", not_listed, ""},
      {"quoted name with blanks", "X.C x\n\"MY FILE.TXT\" notes here\n"s, "MY FILE.TXT", found,
       "\"MY FILE.TXT\" notes here"},
      {"quoted name right before its text", "\"MY FILE.TXT\"notes\n"s, "MY FILE.TXT", found,
       "\"MY FILE.TXT\"notes"},
      {"word of a quoted name", "\"MY FILE.TXT\" notes\n"s, "FILE.TXT", not_listed, ""},
      {"unterminated quote names nothing", "\"A.C desc\n"s, "A.C", not_listed, ""},
      {"quoted plain name", "\"A.C\" desc\n"s, "A.C", found, "\"A.C\" desc"},
      {"leading blanks and tabs", "B.C b\n  \t A.C indented\n"s, "A.C", found, "A.C indented"},
      {"leading blanks on the first line", "   A.C indented\n"s, "A.C", found, "A.C indented"},
      {"leading vertical tab and form feed", "\v\fA.C x\n"s, "A.C", found, "A.C x"},
      {"name ends at a tab", "A.C\tthe file\n"s, "A.C", found, "A.C\tthe file"},
      {"name ends at a form feed", "A.C\fthe file\n"s, "A.C", found, "A.C\fthe file"},
      {"byte 0xA0 is not white space",
       "\xA0"
       "A.C x\n"s,
       "A.C", not_listed, ""},
      {"name without a description", "A.C\n"s, "A.C", found, "A.C"},
      {"trailing white space kept", "A.C x  \n"s, "A.C", found, "A.C x  "},
      {"empty first line", "\nA.C x\n"s, "A.C", found, "A.C x"},
      {"empty lines between", "B.C b\n\n\n  \nA.C x\n"s, "A.C", found, "A.C x"},
      {"first of two lines wins", "A.C one\nA.C two\n"s, "A.C", found, "A.C one"},
      {"line of 450 characters", long_line + "\nB.C b\n", "A.C", found, long_line},
      {"line after a long line", long_line + "\nB.C b\n", "B.C", found, "B.C b"},
      {"key beyond 199 in a long line", "B.C " + std::string(250, 'y') + " A.C x\n", "A.C",
       not_listed, ""},
      {"zero byte ends the text", "A.C first\0hidden\nB.C b\n"s, "A.C", found, "A.C first"},
      {"zero byte right after the name", "A.C\0 x\n"s, "A.C", found, "A.C"},
      {"zero byte before the name", "\0A.C x\n"s, "A.C", not_listed, ""},
      {"line ends LF", "A.C one\nB.C two\n"s, "B.C", found, "B.C two"},
      {"line ends CR LF", "A.C one\r\nB.C two\r\n"s, "B.C", found, "B.C two"},
      {"lone carriage return removed", "A.C o\rne\r\n"s, "A.C", found, "A.C one"},
      {"carriage returns only: one line", "A.C one\rB.C two\r"s, "B.C", not_listed, ""},
      {"final line without line end", "B.C b\nA.C last"s, "A.C", found, "A.C last"},
      {"0x1A ends the list", "A.C one\n\x1A\nB.C two\n"s, "B.C", not_listed, ""},
      {"before 0x1A", "A.C one\n\x1A\nB.C two\n"s, "A.C", found, "A.C one"},
      {"0x1A inside a line", "A.C one\x1A two\n"s, "A.C", found, "A.C one"},
      {"letter case of the key", "readme.txt x\n"s, "README.TXT", not_listed, ""},
      {"exact letter case", "readme.txt x\nREADME.TXT y\n"s, "README.TXT", found, "README.TXT y"},
      {"key without extension", "MAKEFILE rules\n"s, "MAKEFILE", found, "MAKEFILE rules"},
      {"empty list", ""s, "A.C", not_listed, ""},
      {"only white space", "  \n\t\n"s, "A.C", not_listed, ""},
      {"no list", std::nullopt, "A.C", no_list, ""},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/src/" + c.key, "data");
    if (c.list) {
      fake.add_file("/src/DESCRIPT.ION", *c.list);
    }
    const DescriptionEntry found = look_up(fake, "/src/" + c.key);
    EXPECT_EQ(found.outcome, c.result);
    // When nothing is expected, the entry must be empty too, not just the outcome right.
    EXPECT_EQ(found.entry, c.result == EntryLookup::found ? c.entry : "");
  }
}

TEST(ReadDescriptions, ListNameAndDirectory) {
  struct Case {
    const char* name;
    std::string list_path;
    std::string path;
    EntryLookup result;
  };
  // The fake's working directory is /home/user, so the paths A.C and ./A.C use the list there and
  // sub/A.C the one in its sub directory. The last two cases show that neither another directory
  // nor the parent is searched.
  const std::vector<Case> cases = {
      {"list in lower case", "/src/descript.ion", "/src/A.C", found},
      {"list in mixed case", "/src/Descript.Ion", "/src/A.C", found},
      {"working directory", "/home/user/DESCRIPT.ION", "A.C", found},
      {"relative directory", "/home/user/sub/DESCRIPT.ION", "sub/A.C", found},
      {"dot directory", "/home/user/DESCRIPT.ION", "./A.C", found},
      {"list of another directory", "/other/DESCRIPT.ION", "/src/A.C", no_list},
      {"list of the parent directory", "/DESCRIPT.ION", "/src/A.C", no_list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file(c.path, "data");
    fake.add_file(c.list_path, "A.C the file\n");
    const DescriptionEntry found = look_up(fake, c.path);
    EXPECT_EQ(found.outcome, c.result);
    // The other cases expect no entry, so there is no text to compare.
    if (c.result == EntryLookup::found) {
      EXPECT_EQ(found.entry, "A.C the file");
    }
  }
}

// A list that cannot be read, or a directory by the list's name, is no list.
TEST(ReadDescriptions, UnusableListIsNoList) {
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
      // The file stays in the directory under its name, so the list is found and only reading it
      // fails.
      fake.unreadable.insert("/src/DESCRIPT.ION");
    } else {
      fake.add_directory("/src/DESCRIPT.ION");
    }
    // Must be no_list, not not_listed: a list of which nothing could be read may not be added to
    // lists_read.
    EXPECT_EQ(look_up(fake, "/src/A.C").outcome, EntryLookup::no_list);
  }
}

// One read over many files in several directories gives every file what a
// read for that file alone gives it, each list read once.
TEST(ReadDescriptions, SharedReadGivesTheResultsOfSingleReads) {
  FakePlatform fake;
  fake.add_file("/one/DESCRIPT.ION",
                "A.C first\nDATA.C data about A.C\n\nA.C second\n\"B C.TXT\" b\n");
  // This list differs from the first in letter case, indentation and line ends, and a zero byte
  // cuts its second line to "E.C".
  fake.add_file("/two/descript.ion", "  A.C two\r\nE.C\0e\n"s);
  fake.add_file("/home/user/DESCRIPT.ION", "A.C here\n");
  // Three paths come twice: rows 0 and 9, 4 and 10, and 7 and 11. The name A.C also occurs in four
  // directories, so an entry that strayed from one directory to another would show.
  const std::vector<std::string> paths = {"/one/A.C", "/one/DATA.C", "/one/B C.TXT", "/one/X.C",
                                          "/two/A.C", "/two/E.C",    "/two/DATA.C",  "/three/A.C",
                                          "A.C",      "/one/A.C",    "/two/A.C",     "/three/A.C",
                                          "X.C"};
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < paths.size(); ++row) {
    rows.push_back(row);
  }
  std::map<std::size_t, std::string> shared;
  std::vector<FileStatus> lists;
  read_descriptions(
      fake, paths, rows, [&](std::size_t row, std::string entry) { shared[row] = entry; }, lists);
  for (const std::size_t row : rows) {
    SCOPED_TRACE(paths[row]);
    // The read for one file is the measure here; the rules it follows are tested in LookupRules.
    const DescriptionEntry single = look_up(fake, paths[row]);
    const auto it = shared.find(row);
    // Compares only whether there is an entry. A file that is not listed and one without a list
    // look the same here, so the lists are counted below.
    EXPECT_EQ(it != shared.end(), single.outcome == found);
    EXPECT_EQ(it != shared.end() ? it->second : "", single.entry);
  }
  // /one, /two and the working directory; /three has none.
  EXPECT_EQ(lists.size(), 3u);
}

// The list as read once holds for every file of its directory, though it
// changes while it is read.
TEST(ReadDescriptions, ListIsReadOncePerDirectory) {
  FakePlatform fake;
  fake.add_file("/src/DESCRIPT.ION", "A.C first\n");
  std::map<std::size_t, std::string> entries;
  std::vector<FileStatus> lists;
  read_descriptions(
      fake, {"/src/A.C", "/src/B.C", "/src/A.C"}, {0, 1, 2},
      [&](std::size_t row, std::string entry) {
        entries[row] = entry;
        // The list changes while the entry of its first line is being handed out. The new text has
        // a line for B.C, so a second read of the list for the other rows would show up as an
        // entry for row 1.
        fake.add_file("/src/DESCRIPT.ION", "A.C changed\nB.C b\n");
      },
      lists);
  // Row 2 names the same file as row 0 and gets the old text as well; row 1 gets nothing, since
  // the list had no line for B.C when it was read.
  EXPECT_EQ(entries, (std::map<std::size_t, std::string>{{0, "A.C first"}, {2, "A.C first"}}));
  EXPECT_EQ(lists.size(), 1u);
}

// A read that fails midway has handed out the entries of the lines before
// the failure: that list was read (the analysis checks the log against the
// lists read). A line the failure cuts gives no entry.
TEST(ReadDescriptions, ReadCutShortCountsAsRead) {
  struct Case {
    const char* name;
    std::size_t bytes_read;
    std::map<std::size_t, std::string> entries;
    std::size_t lists;
  };
  // "A.C first" and its line end are 10 bytes, so a read of 10 ends exactly after the first line.
  // A read of 14 goes on to "B.C ", where the name is complete but the line is not, and that must
  // give no entry for row 1.
  const std::vector<Case> cases = {
      {.name = "nothing read", .bytes_read = 0, .entries = {}, .lists = 0},
      {.name = "first line read", .bytes_read = 10, .entries = {{0, "A.C first"}}, .lists = 1},
      {.name = "cut inside the second line",
       .bytes_read = 14,
       .entries = {{0, "A.C first"}},
       .lists = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/src/DESCRIPT.ION", "A.C first\nB.C b\n");
    // From here on, reading the list fails after this many bytes.
    fake.reads_cut_short["/src/DESCRIPT.ION"] = c.bytes_read;
    std::map<std::size_t, std::string> entries;
    std::vector<FileStatus> lists;
    read_descriptions(
        fake, {"/src/A.C", "/src/B.C"}, {0, 1},
        [&](std::size_t row, std::string entry) { entries[row] = entry; }, lists);
    EXPECT_EQ(entries, c.entries);
    // Stops the test on a wrong count, because lists[0] is read next and would not exist in an
    // empty vector.
    ASSERT_EQ(lists.size(), c.lists);
    if (c.lists != 0) {
      EXPECT_EQ(lists[0].kind, FileKind::regular);
    }
  }
}

// Many rows at once: each list read once, every row of a name given its
// entry (the first line of the name), and only the lines of those names.
TEST(ReadDescriptions, EveryRowOfAListedName) {
  FakePlatform fake;
  fake.add_file("/one/DESCRIPT.ION", "A.C first\nB.C b\nA.C second\n");
  fake.add_file("/two/descript.ion", "A.C two\n");
  // Rows 0 and 3 are the same file, row 4 is in a directory without a list, and row 5 has a list
  // but no line in it.
  const std::vector<std::string> paths = {"/one/A.C", "/two/A.C",   "/one/B.C",
                                          "/one/A.C", "/three/A.C", "/one/X.C"};
  std::map<std::size_t, std::string> entries;
  std::vector<FileStatus> lists;
  read_descriptions(
      fake, paths, {0, 1, 2, 3, 4, 5},
      [&](std::size_t row, std::string entry) { entries[row] = entry; }, lists);
  // Rows 0 and 3 both get "A.C first"; the later line "A.C second" goes to neither. Rows 4 and 5
  // are missing because the callback must not run for them.
  EXPECT_EQ(entries, (std::map<std::size_t, std::string>{
                         {0, "A.C first"}, {1, "A.C two"}, {2, "B.C b"}, {3, "A.C first"}}));
  // One status for each list, not for each row: /one counts once although four rows lie in it.
  EXPECT_EQ(lists.size(), 2u);
  // Rows not asked for are not looked up.
  entries.clear();
  // Only entries was cleared. lists still holds the two from before, and this read adds to them.
  read_descriptions(
      fake, paths, {2}, [&](std::size_t row, std::string entry) { entries[row] = entry; }, lists);
  // The row handed back is the index into paths, here 2, not the position in the list of rows
  // asked for, which would be 0.
  EXPECT_EQ(entries, (std::map<std::size_t, std::string>{{2, "B.C b"}}));
}

}  // namespace
}  // namespace velm
