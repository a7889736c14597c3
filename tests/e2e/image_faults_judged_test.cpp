// Images and the file system that holds them: a full one is not a full
// floppy, two runs on one series leave whole images, and layouts velm does
// not fill are refused. Judged by fsck.fat and mtools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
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

// The image of a 1440 KB floppy that mtools made, holding BIG.BIN.
std::string mtools_image(const std::string& image) {
  EXPECT_TRUE(make_image_with_mtools(image, 1440, {{"BIG.BIN", patterned_bytes(3000, 7)}}));
  return file_text(image);
}

// Directory entry of BIG.BIN in a 1440 KB image made by mformat: the first
// of the root, after the boot sector and two FATs of 9 sectors.
constexpr std::size_t first_root_entry = 512 * (1 + 2 * 9);
constexpr std::size_t entry_size_field = 28;

// Each code a series disk can be not ready with, made as a user meets it:
// the warning names the image and the code, nothing is written, and the
// README and the manual page each name the code with its cause and mend.
// A damaged image (117) is mended as they say: fsck.fat -a, then velm
// fills it.
TEST_F(ImageFaults, NotReadyCodesAreTheOnesTheManualNames) {
  struct Case {
    const char* name;
    int error;
    std::function<void(const std::string& image)> make;  // what is at disk 1's name
  };
  const std::vector<Case> cases = {
      {"its directory does not exist", ENOENT, [](const std::string&) {}},
      {"held by another run", EAGAIN, [](const std::string& image) { mtools_image(image); }},
      {"a link that leads nowhere", EEXIST,
       [](const std::string& image) { ASSERT_EQ(symlink("nowhere.img", image.c_str()), 0); }},
      {"a directory of that name", EISDIR,
       [](const std::string& image) { std::filesystem::create_directory(image); }},
      {"a text file", EINVAL, [](const std::string& image) { write_file(image, "no floppy\n"); }},
      {"an image shorter than its volume", EINVAL,
       [](const std::string& image) {
         mtools_image(image);
         std::filesystem::resize_file(image, 1000 * 1024);
       }},
      {"a loop of links", ELOOP,
       [](const std::string& image) {
         const std::string self = std::filesystem::path(image).filename().string();
         ASSERT_EQ(symlink(self.c_str(), image.c_str()), 0);
       }},
      {"damaged: a file longer than its chain", EUCLEAN,
       [](const std::string& image) {
         std::string bytes = mtools_image(image);
         bytes[first_root_entry + entry_size_field + 1] = 0x7F;  // 32,512 bytes more
         write_file(image, bytes);
       }},
  };
  source_file("A.TXT", "a file");
  const std::string readme = file_text(VELM_README);
  const std::string manual = file_text(VELM_MAN_PAGE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.error == ENOENT ? "missing" : "series";
    std::filesystem::remove_all(path("series"));
    std::filesystem::create_directories(path("series"));
    const std::string image = path(folder + "/d1.img");
    c.make(image);
    // What is at the name, as it was: a directory is left as it is too.
    const auto now_there = [&] {
      std::error_code ignored;
      return std::filesystem::is_directory(image, ignored) ? std::string("<a directory>")
                                                           : file_text(image);
    };
    const std::string before = now_there();
    int held = -1;
    if (c.error == EAGAIN) {
      held = open(image.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
    const ProcessResult result = run_velm(options({"src/A.TXT", "a:"}, folder + "/d%d.img"));
    if (held >= 0) {
      close(held);
    }
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find(not_ready(folder + "/d1.img", c.error)), std::string::npos)
        << result.output;
    EXPECT_EQ(now_there(), before);
    EXPECT_FALSE(exists(path("series/nowhere.img")));  // no image made through a link
    const std::string code = "Error:" + std::to_string(c.error);
    EXPECT_NE(readme.find("| `" + code + "`"), std::string::npos) << code << " is not in README";
    EXPECT_NE(manual.find("\n.B " + code + "\n"), std::string::npos)
        << code << " is not in the manual page";
    if (c.error == EUCLEAN) {
      EXPECT_LE(run_tool("fsck.fat", {"-a", image}).exit_code, 1);
      const ProcessResult mended = run_velm(options({"src/A.TXT", "a:"}, folder + "/d%d.img"));
      EXPECT_EQ(mended.exit_code, 0) << mended.output;
      EXPECT_EQ(check_image(image).exit_code, 0);
      EXPECT_EQ(fat::testing::copy_out(image, "A.TXT"), "a file");
    }
  }
}

// An image longer than its volume (padded) is filled and keeps its length
// and its padding; one shorter than its volume is refused.
TEST_F(ImageFaults, PaddedImagesAreFilledShortOnesRefused) {
  const std::string word = source_file("A.TXT", patterned_bytes(5000, 3));
  struct Case {
    const char* name;
    std::uint64_t length;  // of a 1440 KB image made by mformat
    bool filled;
  };
  const std::vector<Case> cases = {
      {"padded to 1.5 MiB", 1536 * 1024, true},
      {"padded by one byte", 1440 * 1024 + 1, true},
      {"as long as its volume", 1440 * 1024, true},
      {"a sector short", 1440 * 1024 - 512, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = path("padded.img");
    std::filesystem::remove(image);
    std::string bytes = mtools_image(image);
    bytes.resize(c.length, '\x5A');  // padding of a tool's own
    write_file(image, bytes);
    const ProcessResult result = run_velm(options({word, "a:"}, image, "k"));
    ASSERT_FALSE(result.timed_out);
    if (!c.filled) {
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_NE(result.output.find(not_ready(image, EINVAL)), std::string::npos) << result.output;
      EXPECT_EQ(file_text(image), bytes);
      continue;
    }
    EXPECT_EQ(result.exit_code, 0) << result.output;
    const std::string after = file_text(image);
    ASSERT_EQ(after.size(), c.length);
    EXPECT_EQ(after.substr(1440 * 1024), bytes.substr(1440 * 1024));
    EXPECT_EQ(check_image(image).exit_code, 0);
    EXPECT_EQ(fat::testing::copy_out(image, "A.TXT"), patterned_bytes(5000, 3));
    EXPECT_EQ(fat::testing::copy_out(image, "BIG.BIN"), patterned_bytes(3000, 7));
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
