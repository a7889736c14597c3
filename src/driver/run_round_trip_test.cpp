// The round trip against the in-memory machine: a series written, read back
// from a medium that lies, gone on from after a stop, and restored; and the
// option errors of the three options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

constexpr std::uint64_t kb = 1024;
// Where a blank 1440 KB image's first data cluster begins: the first file a disk takes.
constexpr std::uint64_t first_data_byte = 33 * 512;

std::string filled(std::size_t size, char c) { return std::string(size, c); }

class RunRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_directory("/work");
    platform.cwd = "/work";
    platform.env["VELM_DRIVE_A"] = "d%d.img";
    platform.add_file("/work/src/A.BIN", filled(600 * kb, 'a'));
    platform.add_file("/work/src/B.BIN", filled(500 * kb, 'b'));
    platform.add_file("/work/src/C.BIN", filled(400 * kb, 'c'));
    platform.add_file("/work/src/DESCRIPT.ION", "A.BIN the a\r\nB.BIN the b\r\nC.BIN the c\r\n");
    for (const char* name : {"/work/src/A.BIN", "/work/src/B.BIN", "/work/src/C.BIN"}) {
      platform.modified_times[name] = 1'700'000'000'000'000'000;  // FAT keeps no time before 1980
    }
  }
  int velm(std::vector<std::string> words) {
    platform.console.clear();
    words.insert(words.begin(), "velm");
    return run(words, platform);
  }
  std::string restored(const std::string& name) {
    return platform.contents("/work/out/" + name).value_or("<none>");
  }
  bool says(const std::string& text) const {
    return platform.console.find(text) != std::string::npos;
  }

  FakePlatform platform;
};

TEST_F(RunRoundTrip, ACopyThatReadsBackDifferentWaitsForTheNextDisk) {
  // The second file of disk 1 lies on a spot of its medium that gives other bytes.
  platform.misread_bytes["/work/d1.img"] = {first_data_byte + 600 * kb + 1000};
  EXPECT_EQ(velm({"--verify", "-log:v.log", "src/*", "a:"}), 1) << platform.console;
  EXPECT_TRUE(says("Copying src/B.BIN on drive A:\n"));
  EXPECT_TRUE(says("Warning: src/B.BIN reads back different from its source.\n"));
  EXPECT_EQ(platform.contents("/work/v.log"),
            "\nDisk number 1\nA.BIN\n\nDisk number 2\nB.BIN\nC.BIN\n");
  EXPECT_EQ(velm({"--restore=out", "a:"}), 0) << platform.console;
  EXPECT_EQ(restored("B.BIN"), filled(500 * kb, 'b'));
  EXPECT_EQ(restored("DESCRIPT.ION"), "A.BIN the a\r\nB.BIN the b\r\nC.BIN the c\r\n");
}

TEST_F(RunRoundTrip, TheFirstFileOfABlankDiskThatReadsBackDifferentFailsForGood) {
  for (int disk = 1; disk <= 4; ++disk) {
    platform.misread_bytes["/work/d" + std::to_string(disk) + ".img"] = {first_data_byte +
                                                                         100 * kb};
  }
  EXPECT_EQ(velm({"--verify", "-log:v.log", "src/A.BIN", "a:"}), 1) << platform.console;
  EXPECT_TRUE(says("Warning: src/A.BIN reads back different from its source.\n"));
  EXPECT_TRUE(says("\nWarning: 1 file(s) not copied.\n"));
  EXPECT_EQ(platform.contents("/work/v.log"), "\nDisk number 1\nA.BINWarning: Copy failed.\n");
  EXPECT_FALSE(platform.contents("/work/d2.img"));
}

TEST_F(RunRoundTrip, ASourceChangedSinceItsCopyIsNoBadMedium) {
  EXPECT_EQ(velm({"--continue", "src/*", "a:"}), 0) << "a series not there yet: a plain run";
  platform.files.erase("/work/d1.img");
  platform.files.erase("/work/d2.img");
  // Written to once the copy has read it: its time moves on.
  platform.written_while_copied["/work/src/C.BIN"] = filled(400 * kb, 'c');
  EXPECT_EQ(velm({"--verify", "src/C.BIN", "a:"}), 1);
  EXPECT_TRUE(says("Warning: src/C.BIN changed since it was measured.\n"));
  EXPECT_FALSE(says("reads back different"));
}

TEST_F(RunRoundTrip, AContinuedRunCopiesOnlyWhatTheSeriesLacks) {
  EXPECT_EQ(velm({"src/A.BIN", "src/B.BIN", "a:"}), 0);
  // B changes since; C is new.
  platform.modified_times["/work/src/B.BIN"] += 5'000'000'000;
  EXPECT_EQ(velm({"--continue", "-log:c.log", "src/*", "a:"}), 0) << platform.console;
  EXPECT_TRUE(says("Disk 1: image d1.img keeps 1 file(s) of the set, 1 changed since taken off.\n"))
      << platform.console;
  EXPECT_FALSE(says("Copying src/A.BIN"));
  EXPECT_TRUE(says("Copying src/B.BIN"));
  EXPECT_TRUE(says("Copying src/C.BIN"));
  EXPECT_EQ(platform.contents("/work/c.log"), "\nDisk number 1\nB.BIN\n\nDisk number 2\nC.BIN\n")
      << "the log holds what this run copied";
  EXPECT_EQ(velm({"--restore=out", "a:"}), 0) << platform.console;
  EXPECT_EQ(restored("DESCRIPT.ION"), "A.BIN the a\r\nB.BIN the b\r\nC.BIN the c\r\n");
  EXPECT_TRUE(says("Restored 3 file(s)")) << platform.console;
}

TEST_F(RunRoundTrip, AContinuedPlanReadsTheSeriesAndWritesNothing) {
  EXPECT_EQ(velm({"src/A.BIN", "a:"}), 0);
  const std::string image = *platform.contents("/work/d1.img");
  EXPECT_EQ(velm({"--continue", "--dry-run", "-log:p.log", "src/*", "a:"}), 0) << platform.console;
  EXPECT_TRUE(says("Disk 1: image d1.img keeps 1 file(s) of the set.\n"));
  EXPECT_TRUE(says("Would copy src/B.BIN"));
  EXPECT_FALSE(says("Would copy src/A.BIN"));
  EXPECT_TRUE(says("Disk 2: simulated 1440 KB floppy"));
  EXPECT_EQ(platform.contents("/work/d1.img"), image);
  EXPECT_FALSE(platform.contents("/work/d2.img"));
}

TEST(RunRoundTripOptions, ErrorsComeFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string mapping;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"--continue on one image",
       {"velm", "--continue", "a.c", "a:"},
       "one.img",
       "velm: --continue needs a numbered image series (VELM_DRIVE_A='disk%02d.img')\n"},
      {"--continue on a mounted drive",
       {"velm", "--continue", "a.c", "a:"},
       "/media/floppy",
       "velm: --continue needs a numbered image series (VELM_DRIVE_A='disk%02d.img')\n"},
      {"--verify in a plan",
       {"velm", "-n", "--verify", "a.c", "a:"},
       "d%d.img",
       "velm: --verify cannot go with --dry-run: a plan writes nothing to read back\n"},
      {"--restore with a path",
       {"velm", "--restore=out", "a.c", "a:"},
       "d%d.img",
       "velm: --restore takes no path words, only the drive: 'a.c'\n"},
      {"--restore with --split",
       {"velm", "--split", "--restore", "out", "a:"},
       "d%d.img",
       "velm: --restore cannot go with --split: it reads disks back, it fills none\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_directory("/media/floppy");
    fake.add_file("/home/user/a.c", "a");
    fake.env["VELM_DRIVE_A"] = c.mapping;
    EXPECT_EQ(run(c.words, fake), 1);
    EXPECT_EQ(fake.console, "");
    EXPECT_EQ(fake.errors, c.error);
    EXPECT_EQ(fake.log_path, "");
  }
}

}  // namespace
}  // namespace velm
