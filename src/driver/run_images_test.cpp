// Whole runs onto image files and planned disks, against the in-memory
// machine (the judges of the field check real images end to end).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace expected;

constexpr std::uint64_t kb = 1024;

const std::string analysed = banner + analyzing;

class RunImages : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_directory("/work");
    platform.cwd = "/work";
    platform.add_file("SMALL.TXT", std::string(100, 's'));
    platform.add_file("BIG.BIN", std::string(800 * kb, 'b'));
  }
  FakePlatform platform;
};

// The example of a series that ends because a file fits on no disk of the
// format: only the first image is left, and the image given up has no
// unused-space line (it is no disk of the run).
TEST_F(RunImages, SeriesEndsWhenAFileFitsOnNoDisk) {
  platform.env["VELM_DRIVE_A"] = "d%d.img";
  EXPECT_EQ(run({"velm", "--format=720", "SMALL.TXT", "BIG.BIN", "a:"}, platform), 1);
  EXPECT_EQ(platform.console,
            analysed + hd_525 + split_hint(720) + start(2) + disk_image(1, "d1.img") +
                copying("SMALL.TXT") + next_disk(712 * kb, 1) + disk_image(2, "d2.img") +
                fits_on_no("BIG.BIN", 720) + summary_after_unloaded(712 * kb, 0, 1));
  EXPECT_EQ(platform.errors, "");
  EXPECT_TRUE(platform.contents("/work/d1.img").has_value());
  EXPECT_EQ(platform.contents("/work/d1.img")->size(), 720 * kb);
  EXPECT_FALSE(platform.contents("/work/d2.img").has_value());
  EXPECT_GE(platform.syncs["/work/d1.img"], 1);
}

// When the first disk already ends the run, the figures are 0, and the log
// holds no header for the disk that took nothing.
TEST_F(RunImages, FirstDiskOfASeriesEndsTheRun) {
  platform.env["VELM_DRIVE_A"] = "disk%02d.ima";
  platform.add_file("HUGE.BIN", std::string(1500 * kb, 'h'));
  EXPECT_EQ(run({"velm", "-log:plan.log", "--", "HUGE.BIN"}, platform), 1);
  EXPECT_EQ(platform.console, banner + creating_log("plan.log") + assumed_a + analyzing + ed_35 +
                                  split_hint(1440) + start(1) + disk_image(1, "disk01.ima") +
                                  fits_on_no("HUGE.BIN", 1440) + summary_after_unloaded(0, 0, 1));
  EXPECT_EQ(platform.log(), "");
  EXPECT_FALSE(platform.contents("/work/disk01.ima").has_value());
}

// A series disk that is not ready ends the run: its warning stands where the
// "fits on no" lines would.
TEST_F(RunImages, SeriesDiskThatIsNotReady) {
  struct Case {
    const char* name;
    bool locked;  // else not an image at all
    int error;
  };
  for (const Case& c :
       {Case{"not a FAT image", false, EINVAL}, Case{"held by another run", true, EAGAIN}}) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.cwd = "/work";
    fake.add_file("/work/A.TXT", std::string(1000 * kb, 'a'));
    fake.add_file("/work/B.TXT", std::string(1000 * kb, 'b'));
    fake.env["VELM_DRIVE_A"] = "/img/d%d.img";
    if (c.locked) {
      fake.add_file("/img/d2.img", "");
      fake.locked.insert("/img/d2.img");
    } else {
      fake.add_file("/img/d2.img", "not a floppy");
    }
    EXPECT_EQ(run({"velm", "A.TXT", "B.TXT", "a:"}, fake), 1);
    EXPECT_EQ(fake.console, analysed + hd_525 + start(2) + disk_image(1, "/img/d1.img") +
                                copying("A.TXT") + next_disk(2847 * 512 - 1000 * kb, 1) +
                                disk_image(2, "/img/d2.img") + not_ready("/img/d2.img", c.error) +
                                summary_after_unloaded(2847 * 512 - 1000 * kb, 0, 1));
    EXPECT_EQ(fake.contents("/img/d2.img"), c.locked ? "" : "not a floppy");
  }
}

// An image name with a percent sign that is no number field is refused
// before anything is printed or opened.
// Another program writes the image while velm fills it (as mcopy may: it
// takes no lock): before its next write of FAT or directory sectors, and
// before a disk is done, velm finds the sectors it relies on changed; the
// disk is lost and nothing more is written to it.
TEST_F(RunImages, AnImageAnotherProgramWritesIsLost) {
  struct Case {
    const char* name;
    std::size_t before_write;  // of velm's writes to the image
  };
  // A blank 1440 KB image is made whole (one write); each copy then writes its FAT and entry.
  for (const Case& c :
       {Case{"before the first copy's metadata", 1}, Case{"before the last copy's metadata", 4}}) {
    SCOPED_TRACE(c.name);
    platform = FakePlatform();
    SetUp();
    platform.add_file("A.TXT", std::string(3000, 'a'));
    platform.add_file("B.TXT", std::string(2000, 'b'));
    platform.env["VELM_DRIVE_A"] = "d%d.img";
    // A FAT entry another program takes (cluster 100 marked the end of a chain).
    const std::string theirs = "\xF0\xFF\x0F";
    platform.writes_by_others.push_back({.path = "/work/d1.img",
                                         .before_write = c.before_write,
                                         .offset = 512 + 150,
                                         .bytes = theirs});
    EXPECT_EQ(run({"velm", "-log:copy.log", "A.TXT", "B.TXT", "SMALL.TXT", "a:"}, platform), 1);
    EXPECT_NE(platform.console.find("Warning: Drive A: not ready (d1.img). Error:116\n"),
              std::string::npos)
        << platform.console;
    EXPECT_EQ(platform.contents("/work/d1.img")->substr(512 + 150, 3), theirs);
    EXPECT_EQ(platform.console.find("All files copied."), std::string::npos);
  }
}

TEST_F(RunImages, BadImageName) {
  for (const std::string name : {"d%i.img", "d%d%d.img", "100%.img", "d%5d.img", "d%010d.img"}) {
    SCOPED_TRACE(name);
    FakePlatform fake;
    fake.env["VELM_DRIVE_B"] = name;
    EXPECT_EQ(run({"velm", "-log:x.log", "A.TXT", "b:"}, fake), 1);
    EXPECT_EQ(fake.console, "");
    EXPECT_EQ(fake.errors, "velm: bad image name '" + name + "': use one %d or %0Nd field\n");
    EXPECT_EQ(fake.log_path, "");
  }
}

// A single image: the prompts stay, and at each key the image that is there
// now is the disk; one that is missing is made.
TEST_F(RunImages, SingleImageIsChangedBetweenDisks) {
  platform.env["VELM_DRIVE_A"] = "floppy.img";
  platform.add_file("A.DAT", std::string(1000 * kb, 'a'));
  platform.add_file("B.DAT", std::string(1000 * kb, 'b'));
  platform.keys = {' ', ' '};
  platform.key_actions = {[] {},
                          [this] {
                            // The user moves the filled image away.
                            platform.files["/work/first.img"] = platform.files["/work/floppy.img"];
                            platform.files.erase("/work/floppy.img");
                          }};
  EXPECT_EQ(run({"velm", "A.DAT", "B.DAT", "a:"}, platform), 0);
  const std::uint64_t left = 2847 * 512 - 1000 * kb;
  EXPECT_EQ(platform.console, analysed + hd_525 + start(2) + prompt() + copying("A.DAT") +
                                  next_disk(left, 1) + prompt() + copying("B.DAT") +
                                  summary(left, left));
  EXPECT_TRUE(platform.contents("/work/first.img").has_value());
  EXPECT_TRUE(platform.contents("/work/floppy.img").has_value());
}

}  // namespace
}  // namespace velm
