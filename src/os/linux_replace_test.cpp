// The Linux platform's primitives that give files their names and contents
// whole: renaming without replacing, rewriting, allocating, copying a source
// that must be as it was measured, and the files never to be replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

using Names = std::vector<std::string>;

TEST(LinuxReplace, RenameNeverReplaces) {
  ScratchDirectory scratch;
  scratch.write("new", "new");
  scratch.write("taken", "taken");
  LinuxPlatform platform;
  // The refused rename must also leave its source alone: the next rename needs "new" to be there
  // still.
  EXPECT_EQ(platform.rename_no_replace(scratch / "new", scratch / "taken").error(), EEXIST);
  EXPECT_EQ(file_text(scratch / "taken"), "taken");
  EXPECT_TRUE(platform.rename_no_replace(scratch / "new", scratch / "free").ok());
  EXPECT_EQ(file_text(scratch / "free"), "new");
  EXPECT_EQ(names_in(scratch.path()), (Names{"free", "taken"}));
  // A link to nothing is a name taken too.
  ASSERT_EQ(symlink("nowhere", (scratch / "link").c_str()), 0);
  // stat reports a dangling link as missing, so a check by stat followed by a plain rename would
  // replace the link.
  EXPECT_EQ(platform.rename_no_replace(scratch / "free", scratch / "link").error(), EEXIST);
}

TEST(LinuxReplace, RewriteKeepsTheMode) {
  ScratchDirectory scratch;
  const std::string list = scratch.write("list", "old contents");
  // An unusual mode on purpose: a file made anew would get 0644 or 0600 under the common umasks,
  // so 0604 can only have been kept.
  ASSERT_EQ(chmod(list.c_str(), 0604), 0);
  LinuxPlatform platform;
  ASSERT_TRUE(platform.rewrite_file(list, "new").ok());
  // The new text is shorter than the old: without truncation the file would read "new contents".
  EXPECT_EQ(file_text(list), "new");
  struct stat info {};
  ASSERT_EQ(stat(list.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
  EXPECT_TRUE(platform.rewrite_file(scratch / "made", "made").ok());
  EXPECT_EQ(file_text(scratch / "made"), "made");
  // A missing file is made, a missing directory is not. The listing after it shows that no
  // temporary file stays behind.
  EXPECT_EQ(platform.rewrite_file(scratch / "no/such", "x").error(), ENOENT);
  EXPECT_EQ(names_in(scratch.path()), (Names{"list", "made"}));
}

TEST(LinuxReplace, AllocatedBlocksHoldZeros) {
  ScratchDirectory scratch;
  LinuxPlatform platform;
  Result<FileHandle> file = platform.open_locked(scratch / "image", OpenMode::create_new);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(platform.allocate_blocks(*file, 40960).ok());
  struct stat info {};
  ASSERT_EQ(stat((scratch / "image").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 40960);
  // st_blocks counts 512-byte units whatever the file system's block size, so 40960 bytes need at
  // least 80. A file merely extended with ftruncate would have the size but not the blocks.
  EXPECT_GE(info.st_blocks * 512, 40960);
  // The handle still holds its flock, which is advisory and does not stop this read by name.
  EXPECT_EQ(file_text(scratch / "image"), std::string(40960, '\0'));
}

// A copy of a source that is not as it was measured leaves no target and
// no temporary file.
TEST(LinuxReplace, CopyOfASourceThatChanged) {
  ScratchDirectory scratch;
  const std::string source = scratch.write("source", "measured");
  LinuxPlatform platform;
  const FileStatus status = platform.stat_path(source);
  const Measured measured{status.size, status.modified_ns};
  struct Case {
    const char* name;
    Measured measured;
    int error;
  };
  // The source has 8 bytes, so the second case claims 9. The third is off by one nanosecond and
  // towards the past: times must match exactly, not just be no newer.
  const std::vector<Case> cases = {
      {"as measured", measured, 0},
      {"another size", {measured.size + 1, measured.modified_ns}, ESTALE},
      {"another modification time", {measured.size, measured.modified_ns - 1}, ESTALE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves a target that would spoil the later listings; removing a missing file
    // is no error.
    std::filesystem::remove(scratch / "target");
    EXPECT_EQ(platform.copy_file(source, scratch / "target", c.measured, unwatched_copy()).error(),
              c.error);
    const Names left = c.error == 0 ? Names{"source", "target"} : Names{"source"};
    EXPECT_EQ(names_in(scratch.path()), left);
  }
}

TEST(LinuxReplace, FilesNeverReplaced) {
  ScratchDirectory scratch;
  const std::string writable = scratch.write("writable", "w");
  const std::string read_only = scratch.write("read-only", "r");
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  ASSERT_EQ(symlink("read-only", (scratch / "link").c_str()), 0);
  LinuxPlatform platform;
  EXPECT_FALSE(platform.forbids_replacing(writable));
  // Root may write to a 0444 file, so under root this holds only if the answer comes from the mode
  // bits, not from trying access.
  EXPECT_TRUE(platform.forbids_replacing(read_only));
  EXPECT_FALSE(platform.forbids_replacing(scratch / "link"));  // a copy replaces the link
  EXPECT_FALSE(platform.forbids_replacing(scratch / "missing"));
}

}  // namespace
}  // namespace velm
