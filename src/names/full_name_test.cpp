/*
 * Checks full_name, and through it normalise_absolute, with a table of results and with the cases
 * that fail for want of a path or a working directory.
 */
#include "names/full_name.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace velm {
namespace {

TEST(FullName, Table) {
  // 302 characters; joined with the path of its row they make 410, and ".." then drops the second
  // component, which leaves 256.
  const std::string long_directory = "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
  struct Case {
    std::string name;
    std::string cwd;
    std::string path;
    std::string full;
  };
  const std::vector<Case> cases = {
      {"relative", "/home/user", "src/main.c", "/home/user/src/main.c"},
      {"absolute", "/home/user", "/etc/fstab", "/etc/fstab"},
      {"dot components", "/home/user", "./src/./main.c", "/home/user/src/main.c"},
      {"dot dot", "/home/user", "../other/../x/main.c", "/home/x/main.c"},
      {"dot dot above the root", "/", "../../main.c", "/main.c"},
      {"doubled and trailing slashes", "/home/user/", "src//main.c/", "/home/user/src/main.c"},
      {"the directory itself", "/home/user", ".", "/home/user"},
      {"root", "/home/user", "/..", "/"},
      {"longer than 260 characters", long_directory, "../" + std::string(100, 'c') + ".txt",
       "/" + std::string(150, 'a') + "/" + std::string(100, 'c') + ".txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> full = full_name(c.cwd, c.path);
    // An assertion, because the next line dereferences the result; a failure here ends the test,
    // so later rows do not run.
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(*full, c.full);
  }
}

TEST(FullName, Failures) {
  EXPECT_EQ(full_name("/home/user", "").error(), ENOENT);
  // The working directory could not be read.
  EXPECT_EQ(full_name("", "main.c").error(), ENOENT);
  // An absolute path is handled before the working directory is looked at, so an empty one does no
  // harm.
  EXPECT_EQ(full_name("", "/abs/main.c").value_or(""), "/abs/main.c");
}

}  // namespace
}  // namespace velm
