// What a disk holds that velm must keep: files marked read-only, hidden or
// system, the lines of its description list (never twice for one name, and
// never lost in silence), and nothing of a source that changed since it was
// measured. Images judged by fsck.fat and mtools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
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
using fat::testing::copy_out;
using fat::testing::run_tool;

const std::string unused_line = "\nUnused space on disk ...: N\n1 remaining file(s)\n";

class KeptOnImages : public ImageRun {
 protected:
  // The image passes fsck.fat -n; a failure names the image.
  ::testing::AssertionResult clean(const std::string& image) const {
    const fat::testing::ToolRun fsck = check_image(image);
    if (fsck.exit_code != 0) {
      return ::testing::AssertionFailure() << image << ":\n" << fsck.output << fsck.errors;
    }
    return ::testing::AssertionSuccess();
  }
};

// A file of the name that the image marks read-only, hidden or system stays
// as it is; the source goes onto the next image of the series.
TEST_F(KeptOnImages, FileThatMustNotBeReplaced) {
  const std::string old = "kept as it was\r\n";
  const std::string replacement = patterned_bytes(5000, 1);
  const std::string other = patterned_bytes(100, 2);
  source_file("A.TXT", replacement);
  source_file("B.TXT", other);
  for (const char* attribute : {"+r", "+h", "+s"}) {
    SCOPED_TRACE(attribute);
    std::filesystem::remove_all(path("series"));
    std::filesystem::create_directories(path("series"));
    const std::string first = path("series/d1.img");
    ASSERT_TRUE(make_image_with_mtools(first, 1440, {{"A.TXT", old}}));
    ASSERT_EQ(run_tool("mattrib", {"-i", first, attribute, "::A.TXT"}).exit_code, 0);
    const std::string attributes_before = run_tool("mattrib", {"-i", first, "::A.TXT"}).output;

    ProcessResult result =
        run_velm(options({"-log:copy.log", "src/A.TXT", "src/B.TXT", "a:"}, "series/d%d.img"));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    mask_unused_figures(result.output);
    EXPECT_EQ(result.output, banner + creating_log("copy.log") + analyzing + start(2) +
                                 disk_image(1, "series/d1.img") + copying("src/A.TXT") +
                                 cannot_replace("src/A.TXT") + copying("src/B.TXT") + unused_line +
                                 disk_image(2, "series/d2.img") + copying("src/A.TXT") +
                                 summary_text("N", "N", "N"));
    EXPECT_EQ(log(), log_disk(1) + "B.TXT\n" + log_disk(2) + "A.TXT\n");
    EXPECT_TRUE(clean(first));
    EXPECT_EQ(copy_out(first, "A.TXT"), old);
    EXPECT_EQ(copy_out(first, "B.TXT"), other);
    EXPECT_EQ(run_tool("mattrib", {"-i", first, "::A.TXT"}).output, attributes_before);
    EXPECT_TRUE(image_holds_exactly(path("series/d2.img"), {{"A.TXT", replacement}}));
  }
}

// The image's list takes no line: the file is still copied, the loss is
// said, the run fails, and the list stays as it was.
TEST_F(KeptOnImages, ListThatTakesNoLine) {
  struct Case {
    const char* name;
    bool directory;  // else a read-only list
    int error;
  };
  const std::string list = "OLD.TXT old\r\n";
  const std::string contents = patterned_bytes(3000, 1);
  source_file("A.TXT", contents);
  source_file("DESCRIPT.ION", "A.TXT new\r\n");
  for (const Case& c :
       {Case{"read-only list", false, EACCES}, Case{"a directory of that name", true, EISDIR}}) {
    SCOPED_TRACE(c.name);
    const std::string image = path("floppy.img");
    std::filesystem::remove(image);
    if (c.directory) {
      ASSERT_TRUE(make_image_with_mtools(image, 1440, {}));
      ASSERT_EQ(run_tool("mmd", {"-i", image, "::DESCRIPT.ION"}).exit_code, 0);
    } else {
      ASSERT_TRUE(make_image_with_mtools(image, 1440, {{"DESCRIPT.ION", list}}));
      ASSERT_EQ(run_tool("mattrib", {"-i", image, "+r", "::DESCRIPT.ION"}).exit_code, 0);
    }
    ProcessResult result = run_velm(options({"src/A.TXT", "a:"}, image, "k"));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    mask_unused_figures(result.output);
    EXPECT_EQ(result.output, banner + analyzing + start(1) + prompt() + copying("src/A.TXT") +
                                 description_not_written("src/A.TXT", c.error) +
                                 summary_text("N", "N", "N"));
    EXPECT_TRUE(clean(image));
    EXPECT_EQ(copy_out(image, "A.TXT"), contents);
    if (!c.directory) {
      EXPECT_EQ(copy_out(image, "DESCRIPT.ION"), list);
    }
  }
}

// A series filled a second time from a list that has changed: the image's
// list holds each name once, with its new line, where the old one was.
TEST_F(KeptOnImages, SeriesRunAgainHoldsEachLineOnce) {
  const std::string a = patterned_bytes(400'000, 1);
  const std::string b = patterned_bytes(300'000, 2);
  source_file("A.BIN", a);
  source_file("B.BIN", b);
  for (const std::string run : {"first", "second"}) {
    SCOPED_TRACE(run);
    source_file("DESCRIPT.ION", "B.BIN " + run + " b\r\nA.BIN " + run + " a\r\n");
    const ProcessResult result = run_velm(options({"src/*", "a:"}, "d%d.img"));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(image_holds_exactly(
        path("d1.img"), {{"A.BIN", a},
                         {"B.BIN", b},
                         {"DESCRIPT.ION", "A.BIN " + run + " a\r\nB.BIN " + run + " b\r\n"}}));
    EXPECT_FALSE(exists(path("d2.img")));
  }
}

// A source touched while velm waits at the prompt is not the file it
// measured: its copy fails, nothing of it (its line neither) is on the
// image, and the other file goes on.
TEST_F(KeptOnImages, SourceTouchedAfterItWasMeasured) {
  const std::string other = patterned_bytes(100, 2);
  const std::string a = source_file("A.TXT", patterned_bytes(3000, 1));
  source_file("B.TXT", other);
  source_file("DESCRIPT.ION", "A.TXT a\r\n");
  const std::string image = path("floppy.img");
  RunningVelm velm = start_velm(options({"-log:copy.log", "src/A.TXT", "src/B.TXT", "a:"}, image));
  ASSERT_TRUE(wait_for_output(velm, prompt()));
  const std::filesystem::path touched = scratch.path() + "/" + a;
  std::filesystem::last_write_time(
      touched, std::filesystem::last_write_time(touched) + std::chrono::seconds(10));
  send_input(velm, "k");
  ProcessResult result = finish_velm(velm);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  mask_unused_figures(result.output);
  EXPECT_EQ(result.output, banner + creating_log("copy.log") + analyzing + start(2) + prompt() +
                               copying("src/A.TXT") + changed("src/A.TXT") + copying("src/B.TXT") +
                               summary_text("N", "N", "N", 1));
  EXPECT_EQ(log(), log_disk(1) + "A.TXT" + log_failed + "B.TXT\n");
  EXPECT_TRUE(image_holds_exactly(image, {{"B.TXT", other}}));
}

class KeptOnDirectories : public DriveA {};

// A read-only file of the name on a directory drive stays; so it does at
// every disk, until no key is left.
TEST_F(KeptOnDirectories, ReadOnlyFileIsNeverReplaced) {
  write_file(source + "/A.TXT", patterned_bytes(3000, 1));
  write_file(source + "/B.TXT", "b");
  write_file(disk + "/A.TXT", "kept");
  ASSERT_EQ(chmod((disk + "/A.TXT").c_str(), 0444), 0);
  ProcessResult result = run_velm(options({"src/A.TXT", "src/B.TXT", "a:"}, "kk"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  mask_unused_figures(result.output);
  EXPECT_EQ(result.output, banner + analyzing + start(2) + prompt_a + copying("src/A.TXT") +
                               cannot_replace("src/A.TXT") + copying("src/B.TXT") + unused_line +
                               prompt_a + copying("src/A.TXT") + cannot_replace("src/A.TXT") +
                               unused_line + prompt_a + no_key);
  EXPECT_EQ(read_file(disk + "/A.TXT"), "kept");
  EXPECT_EQ(read_file(disk + "/B.TXT"), "b");
}

TEST_F(KeptOnDirectories, ListThatIsADirectory) {
  write_file(source + "/A.TXT", "a");
  write_file(source + "/DESCRIPT.ION", "A.TXT a\r\n");
  std::filesystem::create_directory(disk + "/DESCRIPT.ION");
  ProcessResult result = run_velm(options({"src/A.TXT", "a:"}, "k"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  mask_unused_figures(result.output);
  EXPECT_EQ(result.output, banner + analyzing + start(1) + prompt_a + copying("src/A.TXT") +
                               description_not_written("src/A.TXT", EISDIR) +
                               summary_text("N", "N", "N"));
  EXPECT_EQ(read_file(disk + "/A.TXT"), "a");
}

}  // namespace
}  // namespace velm::e2e
