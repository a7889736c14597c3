// Images and the file system that holds them: a full one is not a full
// floppy, two runs on one series leave whole images, and layouts velm does
// not fill are refused. Judged by fsck.fat and mtools.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

using namespace expected;
using fat::testing::check_image;
using fat::testing::run_tool;
using fat::testing::ToolRun;

// A tmpfs of a given size mounted on a directory while it lives; needs root.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& directory, std::uint64_t kb) : directory_(directory) {
    std::filesystem::create_directories(directory);
    const std::string size = "size=" + std::to_string(kb) + "k";
    mounted_ = geteuid() == 0 && mount("tmpfs", directory.c_str(), "tmpfs", 0, size.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) {
      umount2(directory_.c_str(), MNT_DETACH);
    }
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string directory_;
  bool mounted_ = false;
};

class ImageFaults : public ImageRun {};

// A series on a file system with room for one image: the second cannot be
// made, which ends the series with the host's error, naming that image;
// nothing of it is left, and the first is whole.
TEST_F(ImageFaults, NoRoomForTheNextImage) {
  SmallFileSystem small(path("small"), 2000);
  if (!small.mounted()) {
    GTEST_SKIP() << "a small tmpfs needs root and a mount";
  }
  const std::string first = patterned_bytes(1'000'000, 1);
  source_file("A.BIN", first);
  source_file("B.BIN", patterned_bytes(900'000, 2));
  const ProcessResult result =
      run_velm(options({"-log:copy.log", "src/A.BIN", "src/B.BIN", "a:"}, "small/d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  const std::uint64_t left = 2847 * 512 - 1'000'448;
  EXPECT_EQ(result.output, banner + creating_log("copy.log") + analyzing + hd_525 + start(2) +
                               disk_image(1, "small/d1.img") + copying("src/A.BIN") +
                               next_disk(left, 1) + disk_image(2, "small/d2.img") +
                               not_ready("small/d2.img", ENOSPC) +
                               summary_after_unloaded(left, 0, 1));
  EXPECT_EQ(log(), log_disk(1) + "A.BIN\n");
  EXPECT_EQ(names_in(path("small")), std::vector<std::string>{"d1.img"});
  EXPECT_TRUE(image_holds_exactly(path("small/d1.img"), {{"A.BIN", first}}));
}

// An image that exists, sparse as mkfs.fat makes it, on a file system that
// fills while a file's data goes into it: the image is not ready, no floppy
// is full, and the image holds what it held.
TEST_F(ImageFaults, FileSystemFillsWhileAFileIsWritten) {
  SmallFileSystem small(path("small"), 300);
  if (!small.mounted()) {
    GTEST_SKIP() << "a small tmpfs needs root and a mount";
  }
  const std::string image = path("small/floppy.img");
  const std::string kept = patterned_bytes(2000, 1);
  ASSERT_EQ(run_tool("mkfs.fat", {"-C", image, "1440"}).exit_code, 0);
  ScratchDirectory staging;
  ASSERT_EQ(run_tool("mcopy", {"-i", image, staging.write("KEPT.TXT", kept), "::"}).exit_code, 0);
  source_file("A.BIN", patterned_bytes(1'000'000, 2));
  ProcessResult result = run_velm(options({"src/A.BIN", "a:"}, "small/floppy.img", "k"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  mask_unused_figures(result.output);
  EXPECT_EQ(result.output, banner + analyzing + hd_525 + start(1) + prompt() +
                               copying("src/A.BIN") + not_ready("small/floppy.img", ENOSPC) +
                               "\nUnused space on disk ...: N\n1 remaining file(s)\n" + prompt() +
                               no_key);
  EXPECT_TRUE(image_holds_exactly(image, {{"KEPT.TXT", kept}}));
}

// Images of layouts velm does not fill are never written: clusters of 2048
// bytes (what mkfs.fat makes of a small disk) and sectors of 1024 bytes.
TEST_F(ImageFaults, ForeignLayoutsAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // of mkfs.fat, before the image and its size
    const char* kb;
  };
  const std::vector<Case> cases = {
      {"clusters of 2048 bytes", {"-C"}, "160"},
      {"sectors of 1024 bytes", {"-S", "1024", "-C"}, "1440"},
  };
  source_file("A.TXT", "a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = path("foreign.img");
    std::filesystem::remove(image);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(image);
    arguments.push_back(c.kb);
    ASSERT_EQ(run_tool("mkfs.fat", arguments).exit_code, 0);
    const std::string before = file_text(image);
    const ProcessResult result = run_velm(options({"src/A.TXT", "a:"}, image, "k"));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, banner + analyzing + start(1) + prompt() + not_ready(image, EINVAL) +
                                 prompt() + no_key);
    EXPECT_EQ(file_text(image), before);
  }
}

// Two runs that start together on one series: each image is whole, every
// run either fills it or finds it held (error 11); none fails for a name
// the other took, and no temporary file is left.
TEST_F(ImageFaults, TwoRunsOnOneSeries) {
  for (int i = 0; i < 4; ++i) {
    source_file("F" + std::to_string(i) + ".BIN",
                patterned_bytes(400'000 + 1000 * static_cast<std::size_t>(i), i));
  }
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string series = path("series");
    std::filesystem::remove_all(series);
    std::filesystem::create_directories(series);
    const ProcessOptions o = options({"src/*", "a:"}, "series/d%d.img");
    RunningVelm one = start_velm(o);
    RunningVelm other = start_velm(o);
    for (RunningVelm* velm : {&one, &other}) {
      const ProcessResult result = finish_velm(*velm);
      ASSERT_FALSE(result.timed_out);
      EXPECT_EQ(occurrences(result.output, "Error:17"), 0u) << result.output;
      if (result.exit_code != 0) {
        EXPECT_NE(result.output.find(". Error:11\n"), std::string::npos) << result.output;
      }
    }
    for (const std::string& name : names_in(series)) {
      EXPECT_NE(name.front(), '.') << "a temporary file is left: " << name;
      const ToolRun fsck = check_image(series + "/" + name);
      EXPECT_EQ(fsck.exit_code, 0) << name << ":\n" << fsck.output << fsck.errors;
    }
  }
}

}  // namespace
}  // namespace velm::e2e
