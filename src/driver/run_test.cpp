#include "driver/run.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/expected_texts.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using expected::banner;
const std::string prompt = expected::prompt();

// The whole program over two disks: a pattern the shell left alone, the
// analysis with description entries, packing, copies, lists and the log.
TEST(Run, TwoDisksFromAPattern) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 512, 10);
  platform.add_file("src/BIG.C", std::string(4000, 'b'));   // 8 clusters
  platform.add_file("src/MID.C", std::string(2000, 'm'));   // 4 clusters
  platform.add_file("src/SMALL.C", std::string(100, 's'));  // 1 cluster
  platform.add_file("src/.HIDDEN.C", "never copied");
  platform.add_file("src/DESCRIPT.ION", "BIG.C big\r\nSMALL.C small\r\n");
  platform.floppies.at("/mnt/a").inserts = {{}, {}};
  platform.keys = {'k', 'k'};

  const int code = run({"velm", "-log:copy.log", "src/*.C"}, platform);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform.console, banner +
                                  "Creation of log file:copy.log during file(s) copy ...\n"
                                  "\nLast argument is not a valid disk: assumed default disk A:\n"
                                  "\nAnalyzing file(s) ...\n"
                                  "Starting copy of 3 file(s)\n" +
                                  prompt +
                                  "Copying src/BIG.C on drive A:\n"
                                  "\nUnused space on disk ...: 512\n"
                                  "2 remaining file(s)\n" +
                                  prompt +
                                  "Copying src/MID.C on drive A:\n"
                                  "Copying src/SMALL.C on drive A:\n"
                                  "\nUnused space on disk ...: 2048\n\n"
                                  "\nAll files copied.\n"
                                  "Unused total space (except last disk).....: 512\n"
                                  "Unused total space .......................: 2560\n");
  EXPECT_EQ(platform.log(), "\nDisk number 1\nBIG.C\n\nDisk number 2\nMID.C\nSMALL.C\n");
  const auto& floppy = platform.floppies.at("/mnt/a");
  ASSERT_EQ(floppy.taken_out.size(), 2u);
  EXPECT_EQ(floppy.taken_out[1],
            (std::map<std::string, std::string>{{"BIG.C", std::string(4000, 'b')},
                                                {"DESCRIPT.ION", "BIG.C big\r\n"}}));
  EXPECT_EQ(platform.files_in("/mnt/a"),
            (std::vector<std::string>{"DESCRIPT.ION", "MID.C", "SMALL.C"}));
  EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION"), "SMALL.C small\r\n");
}

// The same file named twice under the same name is copied, logged and
// described once; one file under two names is two files.
TEST(Run, TheSameFileNamedTwice) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 512, 100);
  platform.add_file("src/A.C", "aaa");
  platform.add_file("src/DESCRIPT.ION", "A.C the a file\r\nLINK.C the link\r\n");
  platform.links["/home/user/src/LINK.C"] = "A.C";
  platform.keys = {'k'};

  const int code = run(
      {"velm", "-log:copy.log", "src/A.C", "./src/A.C", "src/LINK.C", "src/A.C", "a:"}, platform);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform.console, banner + expected::creating_log("copy.log") + expected::analyzing +
                                  expected::start(2) + prompt + expected::copying("src/LINK.C") +
                                  expected::copying("src/A.C") +
                                  expected::summary(98 * 512 - 512, 0));
  // Of equal sizes the later row goes first once the disk has description lines.
  EXPECT_EQ(platform.log(), "\nDisk number 1\nLINK.C\nA.C\n");
  EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION"), "LINK.C the link\r\nA.C the a file\r\n");
  EXPECT_EQ(platform.files_in("/mnt/a"),
            (std::vector<std::string>{"A.C", "DESCRIPT.ION", "LINK.C"}));
}

// A folder that velm's own pattern expansion lists is not listed again for its list, which it
// finds in any letter case.
TEST(Run, APatternsFolderIsListedOnce) {
  for (const char* list : {"descript.ion", ""}) {
    SCOPED_TRACE(list);
    FakePlatform platform;
    platform.add_floppy('A', "/mnt/a", 512, 100);
    platform.add_file("src/A.C", "aaa");
    platform.add_file("src/B.C", "bbb");
    if (*list != '\0') {
      platform.add_file(std::string("src/") + list, "A.C the a file\r\n");
    }
    platform.keys = {'k'};

    EXPECT_EQ(run({"velm", "src/*.C", "a:"}, platform), 0);
    EXPECT_EQ(platform.directory_listings["/home/user/src"], 1);
    const std::vector<std::string> copied =
        *list != '\0' ? std::vector<std::string>{"A.C", "B.C", "DESCRIPT.ION"}
                      : std::vector<std::string>{"A.C", "B.C"};
    EXPECT_EQ(platform.files_in("/mnt/a"), copied);
    if (*list != '\0') {
      EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION"), "A.C the a file\r\n");
    }
  }
}

TEST(Run, WithoutArgumentsPrintsUsage) {
  FakePlatform platform;
  EXPECT_EQ(run({"velm"}, platform), 1);
  EXPECT_EQ(platform.console.rfind(banner + "\nUsage:\n/usr/bin/velm ", 0), 0u);
}

// Output that cannot be written ends the run with a message on standard
// error and exit code 1, whatever the run did.
TEST(Run, StandardOutputThatFailsIsReported) {
  FakePlatform platform;
  platform.console_error = ENOSPC;
  EXPECT_EQ(run({"velm"}, platform), 1);
  EXPECT_EQ(platform.errors, "velm: standard output: No space left on device\n");
}

}  // namespace
}  // namespace velm
