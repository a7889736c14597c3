#include "names/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm {
namespace {

TEST(Paths, SplitAndJoin) {
  struct Case {
    std::string path;
    std::string directory;
    std::string name;
  };
  // Only the last '/' counts: "a//b" splits into "a//" and "b", and a path that ends in '/' has an
  // empty name.
  const std::vector<Case> cases = {
      {.path = "MAIN.C", .directory = "", .name = "MAIN.C"},
      {.path = "/home/user/src/main.cpp", .directory = "/home/user/src/", .name = "main.cpp"},
      {.path = "dir/archive.tar.gz", .directory = "dir/", .name = "archive.tar.gz"},
      {.path = "dir.d/README", .directory = "dir.d/", .name = "README"},
      // A backslash and a colon are characters of names on Linux.
      {.path = "back\\slash.txt", .directory = "", .name = "back\\slash.txt"},
      {.path = "C:\\SRC\\MAIN.C", .directory = "", .name = "C:\\SRC\\MAIN.C"},
      {.path = "a:colon.txt", .directory = "", .name = "a:colon.txt"},
      {.path = "src/b:name", .directory = "src/", .name = "b:name"},
      {.path = "mixed\\and/slashes\\x", .directory = "mixed\\and/", .name = "slashes\\x"},
      {.path = "/", .directory = "/", .name = ""},
      {.path = "a//b", .directory = "a//", .name = "b"},
      {.path = ".profile", .directory = "", .name = ".profile"},
      {.path = "name.", .directory = "", .name = "name."},
      {.path = "dir/", .directory = "dir/", .name = ""},
      {.path = "", .directory = "", .name = ""},
      {.path = std::string(300, 'p') + "/" + std::string(300, 'n') + ".ext",
       .directory = std::string(300, 'p') + "/",
       .name = std::string(300, 'n') + ".ext"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(directory_of(c.path), c.directory);
    EXPECT_EQ(file_name_of(c.path), c.name);
    // The directory is either empty or ends with '/', so join_path adds nothing and even a doubled
    // slash survives the round trip.
    EXPECT_EQ(join_path(directory_of(c.path), file_name_of(c.path)), c.path);
  }
}

// The name a word gives the folder it names, or none of its own.
TEST(Paths, FolderNameOfAWord) {
  struct Case {
    std::string word;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {.word = "project", .name = "project"},
      {.word = "project/", .name = "project"},
      {.word = "home/user/project//", .name = "project"},
      {.word = "/abs/.git", .name = ".git"},
      {.word = ".", .name = std::nullopt},
      {.word = "..", .name = std::nullopt},
      {.word = "/", .name = std::nullopt},
      {.word = "project/.", .name = std::nullopt},
      {.word = "project/../", .name = std::nullopt},
      {.word = "", .name = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::optional<std::string_view> name = folder_name_of(c.word);
    EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.name);
  }
}

TEST(Paths, JoinAddsMissingSeparator) {
  struct Case {
    std::string directory;
    std::string name;
    std::string path;
  };
  // The separator is added even before an empty name, so "sub" becomes "sub/"; an empty directory
  // gets none, or "FILE" would turn into a path from the root.
  const std::vector<Case> cases = {
      {.directory = "/disk", .name = "FILE.TXT", .path = "/disk/FILE.TXT"},
      {.directory = "/tmp/", .name = "FILE.TXT", .path = "/tmp/FILE.TXT"},
      {.directory = "", .name = "FILE", .path = "FILE"},
      {.directory = "/", .name = "FILE", .path = "/FILE"},
      {.directory = "sub", .name = "", .path = "sub/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(join_path(c.directory, c.name), c.path);
    // Splitting gives back the directory with its slash: "/disk" returns as "/disk/", while
    // "/tmp/" and "" return unchanged.
    EXPECT_EQ(directory_of(c.path),
              c.directory.empty() || c.directory.back() == '/' ? c.directory : c.directory + "/");
    EXPECT_EQ(file_name_of(c.path), c.name);
  }
}

}  // namespace
}  // namespace velm
