#include "sources/source_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace velm {
namespace {

TEST(SourceFiles, FindFile) {
  struct Case {
    std::string path;
    bool found;
    std::uint64_t size;
  };
  FakePlatform platform;
  platform.add_file("/src/main.c", "12345");
  platform.add_file("/src/empty", "");
  platform.add_file("/src/.hidden", "hidden");
  platform.add_file("/src/descript.ion", "list");
  platform.add_file("/src/.dir/inner.c", "inner");
  platform.add_file("/src/notes\\DESCRIPT.ION", "a Linux name that ends like a list");
  platform.add_file("a:.profile", "a name whose disk name is hidden");
  platform.add_file("/home/user/local.c", "abc");
  platform.add_directory("/src/sub");
  platform.block_devices["/dev/sdx"] = 1;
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
      // A backslash and a colon are characters of the name on the disk.
      {"/src/notes\\DESCRIPT.ION", true, 34},
      {"a:.profile", true, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<FileStatus> file = find_file(platform, c.path);
    EXPECT_EQ(file.has_value(), c.found);
    EXPECT_EQ(file ? file->size : 0, c.size);
  }
}

}  // namespace
}  // namespace velm
