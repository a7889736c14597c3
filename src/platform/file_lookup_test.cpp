/*
 * Checks the rule for hidden names by itself, then find_file on a FakePlatform that holds visible,
 * hidden and irregular entries. The second test shows that the rule looks at the name a file would
 * have on the disk, and not at the directories on the way to it.
 */
#include "platform/file_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace velm {
namespace {

TEST(FileLookup, HiddenNames) {
  struct Case {
    std::string name;
    bool hidden;
  };
  // The near misses, one letter more at either end or no extension, show that the whole name is
  // compared. The empty name has no first character to test and counts as visible.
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
    EXPECT_EQ(is_hidden_name(c.name), c.hidden);
  }
}

TEST(FileLookup, FindFile) {
  struct Case {
    std::string path;
    bool found;
    std::uint64_t size;
  };
  FakePlatform platform;
  platform.add_file("/src/main.c", "12345");
  // An empty file is found with size 0, so only the found flag tells it from a miss.
  platform.add_file("/src/empty", "");
  platform.add_file("/src/.hidden", "hidden");
  platform.add_file("/src/descript.ion", "list");
  platform.add_file("/src/.dir/inner.c", "inner");
  platform.add_file("/src/notes\\DESCRIPT.ION", "a Linux name that ends like a list");
  platform.add_file("a:.profile", "a name whose disk name is hidden");
  platform.add_file("/home/user/local.c", "abc");
  platform.add_directory("/src/sub");
  platform.block_devices["/dev/sdx"] = 1;
  // Each miss expects size 0, since find_file then returns a default FileLookup. "local.c" has no
  // directory and must lead to the file under /home/user.
  const std::vector<Case> cases = {
      {"/src/main.c", true, 5},
      {"/src/empty", true, 0},
      {"local.c", true, 3},
      {"/src/.hidden", false, 0},
      {"/src/descript.ion", false, 0},
      {"/src/.dir/inner.c", true, 5},  // hidden directory, visible name
      {"/src/sub", false, 0},
      {"/src/missing.c", false, 0},
      {"/dev/sdx", false, 0},
      {"/src/notes\\DESCRIPT.ION", false, 0},  // its name on the disk is the disk's list
      {"a:.profile", false, 0},                // on the disk: .profile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileLookup lookup = find_file(platform, c.path);
    EXPECT_EQ(lookup.found, c.found);
    EXPECT_EQ(lookup.size, c.size);
  }
}

}  // namespace
}  // namespace velm
