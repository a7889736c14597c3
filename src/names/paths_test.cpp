#include "names/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm {
namespace {

TEST(Paths, SplitAndJoin) {
  struct Case {
    std::string path;
    PathParts parts;
  };
  const std::vector<Case> cases = {
      {"MAIN.C", {"", "MAIN", ".C"}},
      {"/home/user/src/main.cpp", {"/home/user/src/", "main", ".cpp"}},
      {"dir/archive.tar.gz", {"dir/", "archive.tar", ".gz"}},
      {"dir.d/README", {"dir.d/", "README", ""}},
      // A backslash and a colon are characters of names on Linux.
      {"back\\slash.txt", {"", "back\\slash", ".txt"}},
      {"C:\\SRC\\MAIN.C", {"", "C:\\SRC\\MAIN", ".C"}},
      {"a:colon.txt", {"", "a:colon", ".txt"}},
      {"src/b:name", {"src/", "b:name", ""}},
      {"mixed\\and/slashes\\x", {"mixed\\and/", "slashes\\x", ""}},
      {".profile", {"", "", ".profile"}},
      {"name.", {"", "name", "."}},
      {"dir/", {"dir/", "", ""}},
      {"", {"", "", ""}},
      {std::string(300, 'p') + "/" + std::string(300, 'n') + ".ext",
       {std::string(300, 'p') + "/", std::string(300, 'n'), ".ext"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts parts = split_path(c.path);
    EXPECT_EQ(parts.directory, c.parts.directory);
    EXPECT_EQ(parts.base, c.parts.base);
    EXPECT_EQ(parts.extension, c.parts.extension);
    EXPECT_EQ(join_path(parts), c.path);
    const PathParts again = split_path(join_path(parts));
    EXPECT_EQ(again.directory, parts.directory);
    EXPECT_EQ(again.base, parts.base);
    EXPECT_EQ(again.extension, parts.extension);
    EXPECT_EQ(file_name_of(c.path), c.parts.base + c.parts.extension);
  }
}

TEST(Paths, JoinAddsMissingSeparators) {
  EXPECT_EQ(join_path({"/disk", "FILE", "TXT"}), "/disk/FILE.TXT");
  EXPECT_EQ(join_path({"/tmp/", "FILE", ".TXT"}), "/tmp/FILE.TXT");
  EXPECT_EQ(join_path({"", "FILE", ""}), "FILE");
}

}  // namespace
}  // namespace velm
