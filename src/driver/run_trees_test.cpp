// Whole runs with -r against the in-memory machine: what goes where on the
// disks, as the copy log and the images tell (the judges of the field check
// real images end to end).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/fake_platform.h"
#include "support/volume_testing.h"

namespace velm {
namespace {

constexpr std::uint64_t kb = 1024;

class RunTrees : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_directory("/work");
    platform.cwd = "/work";
  }
  int plan(std::vector<std::string> words) {
    words.insert(words.begin(), {"velm", "--dry-run", "-r", "-log:plan.log"});
    words.push_back("a:");
    return run(words, platform);
  }
  FakePlatform platform;
};

// What the log says a run put on its disks: the rule picks by need, its
// folders counted (a file whose folders are made anew needs their clusters).
TEST_F(RunTrees, RowsGoToTheirPathsWithTheirFolders) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders = {};  // made besides those that hold files
    std::vector<std::string> words;
    std::string log;
    int exit_code = 0;
  };
  const std::vector<Case> cases = {
      {.name = "a tree keeps its paths, an empty folder is a row",
       .files = {{"proj/src/main.c", "m"}, {"proj/README", "readme"}},
       .folders = {"proj/empty"},
       .words = {"proj"},
       .log = "\nDisk number 1\nproj/src/main.c\nproj/README\nproj/empty/\n"},
      {.name = "a word's contents go into the root for '.'",
       .files = {{"proj/a.txt", "aaaa"}, {"proj/sub/b.txt", "b"}},
       .words = {"proj/."},
       .log = "\nDisk number 1\nsub/b.txt\na.txt\n"},
      {.name = "a trailing slash names the folder as without it",
       .files = {{"proj/a.txt", "a"}},
       .words = {"proj/"},
       .log = "\nDisk number 1\nproj/a.txt\n"},
      {.name = "files named directly go into the root, as without -r",
       .files = {{"proj/a.txt", "aa"}, {"loose.txt", "l"}},
       .words = {"proj", "loose.txt"},
       .log = "\nDisk number 1\nproj/a.txt\nloose.txt\n"},
      {.name = "one name in two folders shares a disk",
       .files = {{"docs/one/copyright", "1"}, {"docs/two/copyright", "2"}},
       .words = {"docs"},
       .log = "\nDisk number 1\ndocs/two/copyright\ndocs/one/copyright\n"},
      {.name = "a tree named twice is taken once",
       .files = {{"docs/a", "a"}},
       .words = {"docs", "docs/"},
       .log = "\nDisk number 1\ndocs/a\n"},
      {.name = "a folder of the last disk is counted anew on the next",
       // d/c/y fits the room x leaves on disk 2 only if c were there.
       .files = {{"d/c/t1", std::string(2844 * 512, 't')},
                 {"d/e/x", std::string(1845 * 512, 'x')},
                 {"d/c/y", std::string(1000 * 512, 'y')}},
       .words = {"d"},
       .log = "\nDisk number 1\nd/c/t1\n\nDisk number 2\nd/e/x\n\nDisk number 3\nd/c/y\n"},
      {.name = "a folder name FAT refuses fails each copy below it",
       .files = {{"t/con/inside.txt", "x"}, {"t/fine.txt", "f"}},
       .words = {"t"},
       .log = "\nDisk number 1\nt/con/inside.txtWarning: Copy failed.\nt/fine.txt\n",
       .exit_code = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform = FakePlatform();
    SetUp();
    for (const auto& [path, contents] : c.files) {
      platform.add_file(path, contents);
    }
    for (const std::string& folder : c.folders) {
      platform.add_directory("/work/" + folder);
    }
    EXPECT_EQ(plan(c.words), c.exit_code) << platform.console << platform.errors;
    EXPECT_EQ(platform.log(), c.log);
    // A plan counts its disks as they are: none of them refuses a pick.
    EXPECT_EQ(platform.console.find("No room"), std::string::npos) << platform.console;
  }
}

// Each piece is named on the console as the log names it; a path whose
// folders DOS cannot read is named once with the count, the disk as it is.
TEST_F(RunTrees, PiecesAndLongPathsAreNamed) {
  platform.add_file("t/BIG.BIN", std::string(3'000'000, 'b'));
  const std::string deep = "t/aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg";
  platform.add_file(deep + "/x.txt", "x");
  platform.add_file(deep + "/y.txt", "y");
  platform.add_file("t/aaaaaaaa/bbbbbbbb/z.txt", "z");
  EXPECT_EQ(run({"velm", "--dry-run", "-r", "--split", "t", "a:"}, platform), 0)
      << platform.console;
  for (const char* piece : {"t/BIG.BIN.001", "t/BIG.BIN.002", "t/BIG.BIN.003"}) {
    EXPECT_NE(platform.console.find(std::string("Would copy ") + piece + " on drive A:\n"),
              std::string::npos)
        << piece;
  }
  EXPECT_EQ(platform.console.find("Would copy t/BIG.BIN on drive"), std::string::npos);
  EXPECT_NE(platform.console.find("Warning: 2 path(s) on the disk are longer than DOS reads (64 "
                                  "characters of folders), the first: " +
                                  deep + "/x.txt\n"),
            std::string::npos)
      << platform.console;
}

// A dry run meets what the run meets: a file that cannot be opened fails its
// copy in the plan as in the series, and their logs are one.
TEST_F(RunTrees, ADryRunMeetsAFileThatCannotBeRead) {
  platform.add_file("t/a.txt", "a");
  platform.add_file("t/secret.txt", "s");
  platform.unreadable.insert("/work/t/secret.txt");
  EXPECT_EQ(plan({"t"}), 1) << platform.console;
  const std::string planned = platform.log();
  EXPECT_NE(planned.find("t/secret.txtWarning: Copy failed."), std::string::npos) << planned;
  platform.env["VELM_DRIVE_A"] = "/work/d%d.img";
  EXPECT_EQ(run({"velm", "-r", "-log:plan.log", "t", "a:"}, platform), 1) << platform.console;
  EXPECT_EQ(platform.log(), planned);
}

// A folder that can be listed but not searched is named, and not made empty
// on the disk: what is not copied leaves nothing there.
TEST_F(RunTrees, AFolderThatCannotBeSearchedIsNotMadeEmpty) {
  platform.add_file("t/open.txt", "o");
  platform.add_file("t/closed/inside.txt", "i");
  platform.unsearchable_directories.insert("/work/t/closed");
  EXPECT_EQ(plan({"t"}), 1) << platform.console;
  EXPECT_EQ(platform.log(), "\nDisk number 1\nt/open.txt\n");
  EXPECT_NE(platform.console.find("Warning: Cannot read directory t/closed. Error:13\n"),
            std::string::npos);
}

// A file where a folder of the tree would stand (or the other way round)
// waits for the next disk; a refused file is passed over and the disk goes
// on with the next pick.
TEST_F(RunTrees, FileAndFolderOfOneNameWaitForAnotherDisk) {
  platform.add_file("a/x", std::string(2 * kb, 'f'));  // the folder a's file x
  platform.add_file("b/a/x/y", "under a folder x");    // b's tree has a folder a/x
  // Two folders a, the named one and b's, are one path on FAT: named, and the run fails.
  EXPECT_EQ(plan({"a", "b/."}), 1) << platform.console;
  EXPECT_NE(platform.console.find("Warning: a and b/./a are the same path on a FAT disk.\n"),
            std::string::npos);
  EXPECT_EQ(platform.log(), "\nDisk number 1\na/x\n\nDisk number 2\na/x/y\n");
}

// The folders go onto an image; an image holding a file where the tree
// needs a folder fails the copies below it with Error:20 (ENOTDIR).
TEST_F(RunTrees, FoldersOntoImagesAndAFileInTheWay) {
  platform.env["VELM_DRIVE_A"] = "/work/floppy.img";
  platform.add_file("t/sub/a.txt", "aaa");
  platform.add_file("u/t2", "a file named t2");
  platform.keys = {' '};
  EXPECT_EQ(run({"velm", "-r", "t", "u/.", "a:"}, platform), 0) << platform.console;
  std::string image = *platform.contents("/work/floppy.img");
  std::vector<std::uint8_t> bytes(image.begin(), image.end());
  fat::Volume volume = fat::testing::open_volume(bytes);
  EXPECT_EQ(fat::testing::read_path(volume, "t/sub/a.txt"), "aaa");

  // The same image again, now for a tree whose folder t2 is the image's file.
  platform.add_file("v/t2/b.txt", "b");
  platform.keys = {' '};
  platform.console.clear();
  EXPECT_EQ(run({"velm", "-r", "v/.", "a:"}, platform), 1);
  EXPECT_NE(platform.console.find("Warning: Copy Failed. Error:20\n"), std::string::npos)
      << platform.console;
}

// The walk's warnings: a link to a folder is named and not followed; a
// folder that cannot be read is named and fails the run.
TEST_F(RunTrees, WarningsOfTheWalk) {
  platform.add_file("t/a.txt", "a");
  platform.add_file("elsewhere/b.txt", "b");
  platform.add_link("/work/t/link", "/work/elsewhere");
  platform.add_file("t/locked/c.txt", "c");
  platform.unreadable_directories.insert("/work/t/locked");
  EXPECT_EQ(plan({"t"}), 1);
  EXPECT_NE(platform.console.find("Warning: t/link is a link to a directory: not followed.\n"),
            std::string::npos)
      << platform.console;
  EXPECT_NE(platform.console.find("Warning: Cannot read directory t/locked. Error:13\n"),
            std::string::npos)
      << platform.console;
  EXPECT_EQ(platform.log(), "\nDisk number 1\nt/a.txt\n");
}

}  // namespace
}  // namespace velm
