/*
 * Runs temporary files against a real scratch directory and judges them by what is left on disk.
 * The tests create files from a path prefix ending in a slash, then replace a target, fail, or
 * give the file up. Where removal matters, the directory is listed after the object's scope has
 * ended, so that its destructor has run.
 */
#include "os/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace velm {
namespace {

using Names = std::vector<std::string>;

TEST(TemporaryFile, IsHiddenAndNewBesideItsTarget) {
  ScratchDirectory scratch;
  // A fixed mask makes the expected mode independent of the environment: 0666 without the bits of
  // 022 is 0644.
  const mode_t old_mask = umask(022);
  TemporaryFile first;
  TemporaryFile second;
  ASSERT_TRUE(first.create(scratch.path() + "/", 0666).ok());
  ASSERT_TRUE(second.create(scratch.path() + "/", 0666).ok());
  umask(old_mask);
  EXPECT_NE(first.path(), second.path());
  const std::string name = first.path().substr(scratch.path().size() + 1);
  EXPECT_EQ(name.substr(0, 6), ".velm-");
  struct stat info {};
  ASSERT_EQ(stat(first.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(names_in(scratch.path()).size(), 2u);
}

TEST(TemporaryFile, ReplacesItsTarget) {
  ScratchDirectory scratch;
  const std::string target = scratch.write("TARGET", "old data");
  {
    TemporaryFile temporary;
    ASSERT_TRUE(temporary.create(scratch.path() + "/", 0644).ok());
    ASSERT_EQ(write(temporary.fd(), "new", 3), 3);
    EXPECT_TRUE(temporary.replace(target).ok());
  }
  // Writing in place would have left "new data", as the old text is longer; plain "new" shows that
  // the whole file was exchanged.
  EXPECT_EQ(file_text(target), "new");
  EXPECT_EQ(names_in(scratch.path()), Names{"TARGET"});
}

// Whatever ends the copy before the file replaced its target, the file goes.
TEST(TemporaryFile, IsRemovedUnlessItReplacedItsTarget) {
  struct Case {
    const char* name = "";
    bool exception = false;  // std::bad_alloc while the file is being written
    bool replace_fails = false;
  };
  const std::vector<Case> cases = {
      {.name = "copy given up"},
      {.name = "memory runs out", .exception = true},
      {.name = "rename fails", .replace_fails = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    // rename() cannot put a regular file over a directory, which gives the last case its EISDIR.
    ASSERT_EQ(mkdir((scratch / "SUB").c_str(), 0700), 0);
    scratch.write("SUB/inside", "keeps SUB from being replaced");
    try {
      TemporaryFile temporary;
      ASSERT_TRUE(temporary.create(scratch.path() + "/", 0644).ok());
      // SUB and the temporary file: there is something to remove, so the final check cannot pass
      // merely because no file was made.
      ASSERT_EQ(names_in(scratch.path()).size(), 2u);
      if (c.exception) {
        throw std::bad_alloc();
      }
      if (c.replace_fails) {
        EXPECT_EQ(temporary.replace(scratch / "SUB").error(), EISDIR);
      }
    } catch (const std::bad_alloc&) {
      // Unwinding has already destroyed the temporary file here. A bad_alloc in any other case
      // fails the test.
      EXPECT_TRUE(c.exception);
    }
    EXPECT_EQ(names_in(scratch.path()), Names{"SUB"});
  }
}

TEST(TemporaryFile, CreationFailure) {
  ScratchDirectory scratch;
  TemporaryFile temporary;
  EXPECT_EQ(temporary.create(scratch.path() + "/missing/", 0644).error(), ENOENT);
  // The failed create left no open file to rename, hence EBADF and no TARGET.
  EXPECT_EQ(temporary.replace(scratch / "TARGET").error(), EBADF);
  EXPECT_TRUE(names_in(scratch.path()).empty());
}

}  // namespace
}  // namespace velm
