// The walk of real trees through the Linux platform, against the same trees
// in the in-memory machine.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "sources/tree_walk.h"
#include "support/child_process_test_helpers.h"
#include "support/fake_platform.h"
#include "support/scratch_directory.h"
#include "support/tree_lines.h"

namespace velm {
namespace {

using Lines = std::vector<std::string>;

enum class Kind { file, folder, link, fifo };

struct Entry {
  std::string path;  // below the scratch directory
  Kind kind = Kind::file;
  std::string text;  // a file's contents, a link's target
};

// A tree with description lists in two folders (lines for files and
// folders), names that sort by byte, hidden names, links to a file, to a
// folder and to nothing, a FIFO (also where a list would be) and an empty
// folder.
const std::vector<Entry> project = {
    {"tree/DESCRIPT.ION", Kind::file, "a.txt first\r\nsub a folder\r\nempty an empty one\r\n"},
    {"tree/a.txt", Kind::file, "aaaa"},
    {"tree/B.txt", Kind::file, "B"},
    {"tree/z.txt", Kind::file, ""},
    {"tree/.hidden", Kind::file, "hidden"},
    {"tree/.cache/x", Kind::file, "x"},
    {"tree/to_a", Kind::link, "a.txt"},
    {"tree/to_sub", Kind::link, "sub"},
    {"tree/dangling", Kind::link, "nowhere"},
    {"tree/fifo", Kind::fifo, ""},
    {"tree/empty", Kind::folder, ""},
    {"tree/sub/descript.ion", Kind::file, "deep a deeper folder\nc.txt see\n"},
    {"tree/sub/c.txt", Kind::file, "cc"},
    {"tree/sub/deep/d.txt", Kind::file, "ddd"},
    {"tree/sub/deep/DESCRIPT.ION", Kind::fifo, ""},
    {"to_tree", Kind::link, "tree"},
};

class LinuxTreeWalk : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    fake.cwd = scratch.path();
    for (const Entry& entry : project) {
      const std::string path = scratch / entry.path;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      switch (entry.kind) {
        case Kind::file:
          scratch.write(entry.path, entry.text);
          fake.add_file(path, entry.text);
          break;
        case Kind::folder:
          ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
          fake.add_directory(path);
          break;
        case Kind::link:
          ASSERT_EQ(symlink(entry.text.c_str(), path.c_str()), 0);
          fake.add_link(path, entry.text);
          break;
        case Kind::fifo:
          ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
          fake.add_fifo(path);
          break;
      }
    }
  }

  ScratchDirectory scratch;
  FakePlatform fake;
};

TEST_F(LinuxTreeWalk, TakesWhatTheInMemoryMachineTakes) {
  const std::string tree = scratch / "tree";
  const std::vector<std::vector<std::string>> runs = {
      {tree},
      {tree + "/"},
      {tree + "/."},
      {scratch / "to_tree"},
      {tree + "/sub", tree + "/a.txt", tree + "/to_a", tree + "/fifo", tree + "/.cache"},
  };
  for (const std::vector<std::string>& words : runs) {
    SCOPED_TRACE(words.front());
    LinuxPlatform platform;
    const SourceTree real = walk_source_tree(platform, words);
    const SourceTree modelled = walk_source_tree(fake, words);
    EXPECT_EQ(tree_lines(real), tree_lines(modelled));
    EXPECT_EQ(tree_warning_lines(real), tree_warning_lines(modelled));
    EXPECT_EQ(real.read_failed(), modelled.read_failed());
    // Read ahead on a second thread, as a run walks.
    const SourceTree read_ahead = walk_source_tree(platform, words, &platform);
    EXPECT_EQ(tree_lines(read_ahead), tree_lines(modelled));
    EXPECT_EQ(tree_warning_lines(read_ahead), tree_warning_lines(modelled));
  }
  LinuxPlatform platform;
  const SourceTree real = walk_source_tree(platform, {tree});
  const Lines expected = {
      "dir tree <- " + tree,
      "file tree/B.txt <- " + tree + "/B.txt 1",
      "file tree/a.txt <- " + tree + "/a.txt 4: a.txt first",
      "file tree/to_a <- " + tree + "/to_a 4",
      "file tree/z.txt <- " + tree + "/z.txt 0",
      "dir tree/empty <- " + tree + "/empty: empty an empty one empty",
      "dir tree/sub <- " + tree + "/sub: sub a folder",
      "file tree/sub/c.txt <- " + tree + "/sub/c.txt 2: c.txt see",
      "dir tree/sub/deep <- " + tree + "/sub/deep: deep a deeper folder",
      "file tree/sub/deep/d.txt <- " + tree + "/sub/deep/d.txt 3",
  };
  EXPECT_EQ(tree_lines(real), expected);
  EXPECT_EQ(tree_warning_lines(real),
            (Lines{"Warning: " + tree + "/dangling is a link that leads to no file: not copied.\n",
                   "Warning: " + tree + "/to_sub is a link to a directory: not followed.\n"}));
  EXPECT_EQ(real.lists_read.size(), 2u);
}

TEST_F(LinuxTreeWalk, TimesAndIdentitiesAsTheSystemGivesThem) {
  const timeval times[2] = {{1'100'000'000, 0}, {1'100'000'000, 0}};
  ASSERT_EQ(utimes((scratch / "tree/sub/c.txt").c_str(), times), 0);
  const timeval folder_times[2] = {{1'200'000'000, 0}, {1'200'000'000, 0}};
  ASSERT_EQ(utimes((scratch / "tree/sub").c_str(), folder_times), 0);
  LinuxPlatform platform;
  const SourceTree tree = walk_source_tree(platform, {scratch / "tree/sub"});
  ASSERT_EQ(tree.folders.size(), 3u);
  EXPECT_EQ(tree.folders[1].modified, 1'200'000'000);
  ASSERT_EQ(tree.files.size(), 2u);
  EXPECT_EQ(tree.file_disk_path(0), "sub/c.txt");
  EXPECT_EQ(tree.files[0].modified_ns, 1'100'000'000 * std::int64_t{1'000'000'000});
  struct stat info {};
  ASSERT_EQ(stat((scratch / "tree/sub/c.txt").c_str(), &info), 0);
  EXPECT_EQ(tree.files[0].inode, static_cast<std::uint64_t>(info.st_ino));
  EXPECT_EQ(tree.files[0].device, static_cast<std::uint64_t>(info.st_dev));
}

// As a user that the permissions hold back (root is not, so the walk runs
// as nobody in a child, whose exit code says what differed).
TEST_F(LinuxTreeWalk, AFolderThatCannotBeReadIsNamedAndTheWalkGoesOn) {
  constexpr uid_t nobody = 65534;
  ASSERT_EQ(chmod((scratch / "tree/sub").c_str(), 0), 0);
  const std::string tree = scratch / "tree";
  const int differences = exit_code_of_child([&] {
    if (geteuid() == 0 && setuid(nobody) != 0) {
      return 255;
    }
    LinuxPlatform platform;
    const SourceTree walked = walk_source_tree(platform, {tree});
    int differ = 0;
    if (tree_warning_lines(walked) !=
        Lines{"Warning: " + tree + "/dangling is a link that leads to no file: not copied.\n",
              "Warning: " + tree + "/to_sub is a link to a directory: not followed.\n",
              "Warning: Cannot read directory " + tree + "/sub. Error:13\n"}) {
      differ |= 1;
    }
    if (!walked.read_failed()) {
      differ |= 2;
    }
    // Everything but sub and what it holds.
    if (walked.files.size() != 4 || walked.folders.size() != 3) {
      differ |= 4;
    }
    return differ;
  });
  EXPECT_EQ(differences, 0);
  ASSERT_EQ(chmod((scratch / "tree/sub").c_str(), 0755), 0);  // so that it can be removed
}

// A directory mounted below itself leads back up even though no link is
// followed; root alone can make one.
TEST_F(LinuxTreeWalk, ADirectoryMountedBelowItselfIsNotWalkedAgain) {
  const std::string tree = scratch / "tree";
  const std::string point = tree + "/sub/deep/again";
  ASSERT_EQ(mkdir(point.c_str(), 0755), 0);
  if (mount(tree.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "no bind mount here (" << errno << ")";
  }
  LinuxPlatform platform;
  const SourceTree walked = walk_source_tree(platform, {tree});
  umount2(point.c_str(), MNT_DETACH);
  EXPECT_EQ(tree_warning_lines(walked),
            (Lines{"Warning: " + tree + "/dangling is a link that leads to no file: not copied.\n",
                   "Warning: " + tree + "/to_sub is a link to a directory: not followed.\n",
                   "Warning: Cannot read directory " + point + ". Error:40\n"}));
  EXPECT_EQ(walked.folders.size(), 5u);
}

}  // namespace
}  // namespace velm
