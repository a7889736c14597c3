/*
 * Checks the lookup of names in an open folder against lists held by a fake platform. A helper
 * opens /src, runs the lookup and gathers what it reports in a map, which the tests compare as a
 * whole, so an entry too many fails as much as a missing one. One test takes its expected entries
 * from read_descriptions instead of writing them out, and the last makes the list a link or lets
 * its read fail.
 */
#include "descriptions/folder_descriptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "descriptions/description_lookup.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace std::string_literals;
using Entries = std::map<std::string, std::string>;  // name -> entry

struct FolderLookup {
  Entries entries;
  FileStatus list;
};

// The entries of names that the list `list` of /src gives, each at most once.
FolderLookup look_up(FakePlatform& fake, const std::string& list,
                     const std::vector<std::string_view>& names) {
  Result<DirectoryHandle> dir = fake.open_directory("/src");
  EXPECT_TRUE(dir.ok());
  FolderLookup lookup;
  // EXPECT_TRUE does not end the function, so without this return a failed open would go on to
  // dereference a result that holds no directory.
  if (!dir) {
    return lookup;
  }
  lookup.list =
      read_folder_descriptions(fake, *dir, list, names, [&](std::size_t index, std::string entry) {
        EXPECT_LT(index, names.size());
        // emplace refuses a name that is already in the map, so a second call for one name fails
        // here instead of quietly replacing the first entry.
        EXPECT_TRUE(lookup.entries.emplace(std::string(names[index]), std::move(entry)).second)
            << "twice: " << names[index];
      });
  return lookup;
}

TEST(ReadFolderDescriptions, EntriesOfTheNamesOfTheFolder) {
  struct Case {
    const char* name = "";
    std::string list;
    std::vector<std::string_view> names;
    Entries entries;
  };
  // In the quoted case file.txt is wanted as well, to show that a blank inside quotes does not
  // start a new name. In the long-name case the longest wanted name has 5 characters, so the
  // scanner gives up on a.txt.old at its seventh character and must still find a.txt on the next
  // line.
  const std::vector<Case> cases = {
      {.name = "files and folders alike",
       .list = "b.txt second\r\nsub a folder\r\na.txt first\r\n",
       .names = {"sub", "a.txt", "b.txt"},
       .entries = {{"a.txt", "a.txt first"}, {"b.txt", "b.txt second"}, {"sub", "sub a folder"}}},
      {.name = "lines of names the folder does not hold",
       .list = "gone.txt was here\nA.TXT other case\na.txt mine\n",
       .names = {"a.txt"},
       .entries = {{"a.txt", "a.txt mine"}}},
      {.name = "the first line of a name wins",
       .list = "a.txt first\na.txt second\n",
       .names = {"a.txt"},
       .entries = {{"a.txt", "a.txt first"}}},
      {.name = "quoted names with blanks",
       .list = "\"my file.txt\" notes\n\"my dir\" folder notes\n",
       .names = {"my dir", "my file.txt", "file.txt"},
       .entries = {{"my dir", "\"my dir\" folder notes"},
                   {"my file.txt", "\"my file.txt\" notes"}}},
      {.name = "a name longer than every name wanted",
       .list = "a.txt.old old\na.txt new\n",
       .names = {"a.txt"},
       .entries = {{"a.txt", "a.txt new"}}},
      {.name = "no name wanted", .list = "a.txt x\n", .names = {}, .entries = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/src/DESCRIPT.ION", c.list);
    const FolderLookup lookup = look_up(fake, "DESCRIPT.ION", c.names);
    EXPECT_EQ(lookup.entries, c.entries);
    EXPECT_EQ(lookup.list.kind, FileKind::regular);
    EXPECT_EQ(lookup.list.inode, fake.stat_path("/src/DESCRIPT.ION").inode);
  }
}

// The folder's own list gives each name the entry that the lookup of that
// file by its path gives, whatever the rule that decides it.
TEST(ReadFolderDescriptions, SameEntriesAsTheLookupByPath) {
  // The literals are split after \x1a and \xBF because the B and A that follow are hex digits and
  // would be read as part of the escape. The s suffix keeps the text behind a zero byte, where a
  // plain literal made into a string would be cut.
  const std::vector<std::string> lists = {
      "A.C a\nDATA.C data\nB.C replaces A.C\n"s,
      "  A.C indented\n\"MY FILE.TXT\"notes\n\"A.C desc\n"s,
      "A.C\tx\x1a"s
      "B.C after the end\n"s,
      "A.C one\rB.C two\r\n\nB.C\n"s,
      "A.C x\0hidden\nB.C \0\n"s,
      "\xEF\xBB\xBF"
      "A.C with a byte order mark\nB.C  \n"s,
      std::string(300, 'x') + " A.C\nA.C " + std::string(300, 'y') + "\n",
  };
  const std::vector<std::string_view> names = {"A.C", "B.C", "DATA.C", "MY FILE.TXT", "C"};
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    FakePlatform fake;
    fake.add_file("/src/DESCRIPT.ION", list);
    Entries by_path;
    std::vector<std::string> paths;
    std::vector<std::size_t> rows;
    for (const std::string_view name : names) {
      // Taken before the path is added, so each row equals the index of its path and of its name,
      // 0 to 4, and names[row] finds the name again.
      rows.push_back(paths.size());
      paths.push_back("/src/" + std::string(name));
    }
    std::vector<FileStatus> lists_read;
    read_descriptions(
        fake, paths, rows,
        [&](std::size_t row, std::string entry) {
          by_path[std::string(names[row])] = std::move(entry);
        },
        lists_read);
    EXPECT_EQ(look_up(fake, "DESCRIPT.ION", names).entries, by_path);
  }
}

TEST(ReadFolderDescriptions, ListsThatCannotBeReadWhole) {
  struct Case {
    const char* name = "";
    bool link = false;        // the list is a link to the file
    bool unreadable = false;  // its read fails at once
    std::size_t cut = 0;      // its read fails after this many bytes (0: it does not)
    Entries entries;
    FileKind list = FileKind::absent;
  };
  // The first line takes 12 bytes with its line feed, so a cut after 16 leaves "b.tx" of the
  // second: a.txt is already complete, and what remains is no wanted name.
  const std::string list = "a.txt first\nb.txt second\nc.txt third\n";
  const std::vector<Case> cases = {
      {.name = "a link to the list",
       .link = true,
       .entries = {{"a.txt", "a.txt first"}, {"b.txt", "b.txt second"}, {"c.txt", "c.txt third"}},
       .list = FileKind::regular},
      {.name = "unreadable", .unreadable = true, .entries = {}, .list = FileKind::absent},
      {.name = "read cut short in the second line",
       .cut = 16,
       .entries = {{"a.txt", "a.txt first"}},
       .list = FileKind::regular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/lists/real", list);
    fake.add_file("/src/a.txt", "");
    std::string name = "DESCRIPT.ION";
    if (c.link) {
      name = "descript.ion";
      fake.add_link("/src/descript.ion", "../lists/real");
    } else {
      fake.add_file("/src/DESCRIPT.ION", list);
    }
    if (c.unreadable) {
      fake.unreadable.insert("/src/DESCRIPT.ION");
    }
    if (c.cut != 0) {
      fake.reads_cut_short["/src/DESCRIPT.ION"] = c.cut;
    }
    const FolderLookup lookup = look_up(fake, name, {"a.txt", "b.txt", "c.txt"});
    EXPECT_EQ(lookup.entries, c.entries);
    EXPECT_EQ(lookup.list.kind, c.list);
  }
}

}  // namespace
}  // namespace velm
