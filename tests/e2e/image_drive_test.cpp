// Single images, block devices and users: the drive is one image file that
// the user changes between disks, a loop device, or velm runs as a user who
// is not root.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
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
using fat::testing::find_tool;
using fat::testing::run_tool;
using fat::testing::ToolRun;
using NamedFiles = std::vector<std::pair<std::string, std::string>>;

class ImageDrive : public ImageRun {};

// A missing image is made blank; an image the user brings keeps its files
// and its list, to which velm's entries are appended after its last byte.
TEST_F(ImageDrive, SingleImageMadeBlankOrBroughtByTheUser) {
  struct Case {
    const char* name;
    unsigned kb = 0;           // 0: no image before the run
    NamedFiles before;         // put on the image with mcopy
    std::string list_name;     // the image's own list, when it has one
    // Written as clusters times cluster size: 2847 clusters of 512 bytes on a 1.44 MB disk, 713 of
    // 1024 on a 720 KB one. Each file, and the list, is rounded up to whole clusters.
    std::uint64_t unused = 0;  // after the run
  };
  const std::string kept = patterned_bytes(5000, 1);
  const std::string long_kept = patterned_bytes(3000, 2);
  const std::string own_list = "KEEP.BIN kept from before\r\n\"Long Name Kept.txt\" a long one\r\n";
  // For the missing image, NEW1.BIN's 20,000 bytes take 40 clusters, NEW2.TXT and the new list one
  // each: 2805 clusters, or 1,436,160 bytes, stay free. On the second image KEEP.BIN takes 10 more
  // and the long-named file 6; its list still fits one cluster after growing from 60 to 109 bytes.
  // With 1024-byte clusters, KEEP.BIN takes 5 and NEW1.BIN 20.
  const std::vector<Case> cases = {
      {"missing image", 0, {}, "", (2847 - 40 - 1 - 1) * 512},
      {"image made by mformat and mcopy",
       1440,
       {{"KEEP.BIN", kept}, {"Long Name Kept.txt", long_kept}, {"DESCRIPT.ION", own_list}},
       "DESCRIPT.ION",
       (2847 - 10 - 6 - 1 - 40 - 1) * 512},
      {"720 KB image with its list spelt in lower case",
       720,
       {{"KEEP.BIN", kept}, {"descript.ion", own_list}},
       "descript.ion",
       (713 - 5 - 1 - 20 - 1) * 1024},
  };
  const std::string first = patterned_bytes(20000, 3);
  const std::string second = patterned_bytes(100, 4);
  const std::string entries = "NEW1.BIN the first new one\r\nNEW2.TXT the second\r\n";
  source_file("NEW1.BIN", first);
  source_file("NEW2.TXT", second);
  // This list has the two files in the opposite order to the copying. The entries expected on the
  // disk follow the order of the copies.
  source_file("DESCRIPT.ION", "NEW2.TXT the second\r\nNEW1.BIN the first new one\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = path("floppy.img");
    // The first case needs the path to be free, and later ones must not start from the image just
    // written.
    std::filesystem::remove(image);
    if (c.kb != 0) {
      ASSERT_TRUE(make_image_with_mtools(image, c.kb, c.before));
    }
    const ProcessResult result =
        run_velm(options({"-log:copy.log", "src/NEW1.BIN", "src/NEW2.TXT", "a:"}, image, "k"));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, banner + creating_log("copy.log") + analyzing + start(2) + prompt() +
                                 copying("src/NEW1.BIN") + copying("src/NEW2.TXT") +
                                 summary(c.unused, 0));
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(log(), log_disk(1) + "NEW1.BIN\nNEW2.TXT\n");
    Files expected = {{"NEW1.BIN", first}, {"NEW2.TXT", second}};
    // This also puts in the image's own list as it was before the run; the assignment further down
    // replaces it with the extended one, so it has to come later.
    for (const auto& [name, contents] : c.before) {
      expected[name] = contents;
    }
    if (c.list_name.empty()) {
      expected["DESCRIPT.ION"] = entries;
    } else {
      // The key is the list's spelling on the image: velm has to extend descript.ion and not add a
      // second list in upper case.
      expected[c.list_name] = own_list + entries;
    }
    EXPECT_TRUE(image_holds_exactly(image, expected));
    // An image that velm makes itself has the 1.44 MB format, 1,474,560 bytes.
    EXPECT_EQ(std::filesystem::file_size(image), (c.kb == 0 ? 1440 : c.kb) * 1024u);
  }
}

// A file of the same FAT name on the image is replaced, and keeps the
// names it had there.
TEST_F(ImageDrive, SameNameFileIsReplaced) {
  struct Case {
    std::string on_image;
    std::string source;
  };
  // The two names of each pair differ at most in case, which FAT ignores; the last pair needs this
  // for letters outside ASCII too.
  const std::vector<Case> cases = {
      {"DATA.BIN", "DATA.BIN"},
      {"readme.txt", "README.TXT"},
      {"My Long Name.txt", "MY LONG NAME.TXT"},
      {"Über Öl.txt", "über öl.TXT"},
  };
  const std::string keep = patterned_bytes(3000, 1);
  const std::string old = patterned_bytes(20000, 2);
  const std::string replacement = patterned_bytes(6000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string image = path("floppy.img");
    std::filesystem::remove(image);
    std::filesystem::remove_all(source);
    ASSERT_TRUE(make_image_with_mtools(image, 1440, {{"KEEP.TXT", keep}, {c.on_image, old}}));
    const std::string word = source_file(c.source, replacement);
    const ProcessResult result = run_velm(options({word, "a:"}, image, "k"));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    // KEEP.TXT takes 6 clusters and the replacement 12. The 40 clusters of the old contents must
    // be free again, or the figure would be too small.
    EXPECT_EQ(result.output, banner + analyzing + start(1) + prompt() + copying(word) +
                                 summary((2847 - 6 - 12) * 512, 0));
    EXPECT_TRUE(image_holds_exactly(image, {{"KEEP.TXT", keep}, {c.on_image, replacement}}));
  }
}

// A file that is no floppy image is not ready at every key, and stays as
// it was.
TEST_F(ImageDrive, FileThatIsNoImageAsTheDrive) {
  for (const std::string contents : {"my notes\n", ""}) {
    SCOPED_TRACE(contents.empty() ? "empty file" : "text file");
    const std::string drive = path(contents.empty() ? "empty.img" : "notes.txt");
    scratch.write(contents.empty() ? "empty.img" : "notes.txt", contents);
    source_file("A.TXT", "a");
    // Two keys bring two refusals with EINVAL, and the third prompt finds no more input.
    const ProcessResult result = run_velm(options({"src/A.TXT", "a:"}, drive, "kk"));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, banner + analyzing + start(1) + prompt() + not_ready(drive, EINVAL) +
                                 prompt() + not_ready(drive, EINVAL) + prompt() + no_key);
    EXPECT_EQ(file_text(drive), contents);
  }
}

// Detaches the loop device when the test ends, however it ends.
class LoopDevice {
 public:
  // Takes over a device that is already attached; from here on this object is responsible for
  // detaching it.
  explicit LoopDevice(std::string device) : device_(std::move(device)) {}
  ~LoopDevice() { detach(); }
  // A copy would detach the same device a second time.
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  // Returns whether the device is gone, true also when there was nothing left to detach. The
  // destructor has no use for the result, so a test that cares calls this itself.
  bool detach() {
    if (device_.empty()) {
      return true;
    }
    const ToolRun run = run_tool("losetup", {"-d", device_});
    // Cleared even if losetup failed, so the destructor does not try again.
    device_.clear();
    return run.exit_code == 0;
  }

 private:
  std::string device_;
};

TEST_F(ImageDrive, UnmountedLoopDeviceAsTheDrive) {
  if (geteuid() != 0 || find_tool("losetup").empty()) {
    GTEST_SKIP() << "a loop device needs root and losetup";
  }
  const std::string image = path("floppy.img");
  const std::string old = patterned_bytes(4000, 1);
  ASSERT_TRUE(make_image_with_mtools(image, 720, {{"OLD.TXT", old}}));
  const ToolRun attached = run_tool("losetup", {"--find", "--show", image});
  // Being root is not enough everywhere, in some containers for instance, so a refusal skips the
  // test rather than failing it.
  if (attached.exit_code != 0) {
    GTEST_SKIP() << "no loop device can be attached: " << attached.errors;
  }
  std::string device = attached.output;
  // losetup ends the device name with a newline, which would otherwise become part of the drive's
  // path.
  while (!device.empty() && device.back() == '\n') {
    device.pop_back();
  }
  LoopDevice loop(device);
  const std::string big = patterned_bytes(300'000, 2);
  const std::string small = patterned_bytes(1000, 3);
  source_file("BIG.BIN", big);
  source_file("small.txt", small);
  source_file("DESCRIPT.ION", "small.txt on a loop device\r\n");
  const ProcessResult result =
      run_velm(options({"-log:copy.log", "src/BIG.BIN", "src/small.txt", "a:"}, device, "k"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  // The disk's own format counts: 713 clusters of 1024 bytes.
  EXPECT_EQ(result.output, banner + creating_log("copy.log") + analyzing + start(2) + prompt() +
                               copying("src/BIG.BIN") + copying("src/small.txt") +
                               summary((713 - 4 - 293 - 1 - 1) * 1024, 0));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(log(), log_disk(1) + "BIG.BIN\nsmall.txt\n");
  // Detached before the image file is read, so that the check sees what the device left in it. The
  // guard then has nothing more to do.
  ASSERT_TRUE(loop.detach());
  EXPECT_TRUE(image_holds_exactly(image, {{"OLD.TXT", old},
                                          {"BIG.BIN", big},
                                          {"small.txt", small},
                                          {"DESCRIPT.ION", "small.txt on a loop device\r\n"}}));
}

// Whether a user who is neither owner nor group can run the program: every
// directory on the way searchable by others, the program executable by them.
bool others_can_run(const std::filesystem::path& program) {
  // Climbs from the program through its parents and stops short of the root directory: for
  // /home/u/velm it checks that file, /home/u and /home. A path that cannot be examined counts as
  // closed.
  for (std::filesystem::path at = program; !at.empty() && at != at.root_path();
       at = at.parent_path()) {
    struct stat status {};
    if (stat(at.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
      return false;
    }
  }
  return true;
}

TEST_F(ImageDrive, SeriesWrittenByAnUnprivilegedUser) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "runs velm as another user: needs root";
  }
  if (!others_can_run(VELM_BINARY)) {
    GTEST_SKIP() << "other users cannot run " << VELM_BINARY;
  }
  const passwd* nobody = getpwnam("nobody");
  // Without an account named nobody, the number commonly used for it serves as well, since only
  // the ids matter.
  const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
  // Either file fits a 1.44 MB disk, but their 1,900,000 bytes together do not, so the series
  // needs exactly two.
  const std::string first = patterned_bytes(1'000'000, 1);
  const std::string second = patterned_bytes(900'000, 2);
  source_file("FIRST.BIN", first);
  source_file("second.bin", second);
  source_file("DESCRIPT.ION", "FIRST.BIN one\r\nsecond.bin two\r\n");
  // The test has made these files as root. The iterator does not return the scratch directory
  // itself, which is handed over separately below because velm creates its images and log there.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
    ASSERT_EQ(lchown(entry.path().c_str(), user, group), 0);
  }
  ASSERT_EQ(chown(scratch.path().c_str(), user, group), 0);

  ProcessOptions o = options({"-log:copy.log", "src/*", "a:"}, "disk%d.img");
  o.user = static_cast<int>(user);
  o.group = static_cast<int>(group);
  const ProcessResult result = run_velm(o);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(log(), log_disk(1) + "FIRST.BIN\n" + log_disk(2) + "second.bin\n");
  for (const std::string name : {"disk1.img", "disk2.img", "copy.log"}) {
    struct stat status {};
    ASSERT_EQ(stat(path(name).c_str(), &status), 0) << name;
    // The owner shows that velm really ran as that user and not as root.
    EXPECT_EQ(status.st_uid, user) << name;
  }
  // Each disk's list describes only the file on that disk, although the source list has both.
  EXPECT_TRUE(image_holds_exactly(path("disk1.img"),
                                  {{"FIRST.BIN", first}, {"DESCRIPT.ION", "FIRST.BIN one\r\n"}}));
  EXPECT_TRUE(image_holds_exactly(
      path("disk2.img"), {{"second.bin", second}, {"DESCRIPT.ION", "second.bin two\r\n"}}));
  EXPECT_FALSE(exists(path("disk3.img")));
}

}  // namespace
}  // namespace velm::e2e
