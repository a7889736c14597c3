// End-to-end runs of the built program, with drive A: mapped to a scratch
// directory and the keys on standard input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

const std::string prompt = prompt_a;

class EndToEnd : public DriveA {
 protected:
  void SetUp() override {
    DriveA::SetUp();
    write_file(source + "/BIG.TXT", std::string(3000, 'b'));
    write_file(source + "/A.TXT", std::string(100, 'a'));
    // The list describes BIG.TXT, leaves A.TXT without an entry and names a file that does not
    // exist. Only the first of these may show up in the list on the disk.
    write_file(source + "/DESCRIPT.ION", "BIG.TXT the big one\r\nOTHER.TXT not here\r\n");
  }
};

TEST_F(EndToEnd, CompleteRunCopiesFilesListsAndLog) {
  ProcessResult result = run_velm(options({"-log:copy.log", "src/*.TXT", "a:"}, "k"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  // Drive A: is a directory here, so its free space is whatever the host's file system has. The
  // figures are replaced by N in result.output itself, which therefore must happen before the
  // comparison.
  const std::vector<std::string> figures = mask_unused_figures(result.output);
  EXPECT_EQ(result.output, banner +
                               "Creation of log file:copy.log during file(s) copy ...\n"
                               "\nAnalyzing file(s) ...\n"
                               "Starting copy of 2 file(s)\n" +
                               prompt +
                               "Copying src/BIG.TXT on drive A:\n"
                               "Copying src/A.TXT on drive A:\n"
                               "\nUnused space on disk ...: N\n\n"
                               "\nAll files copied.\n"
                               "Unused total space (except last disk).....: N\n"
                               "Unused total space .......................: N\n");
  // In order: the space left on the disk, the total without the last disk, the full total. With a
  // single disk the second is 0 and the third repeats the first.
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures[1], "0");
  EXPECT_EQ(figures[2], figures[0]);
  EXPECT_EQ(read_file(disk + "/BIG.TXT"), std::string(3000, 'b'));
  EXPECT_EQ(read_file(disk + "/A.TXT"), std::string(100, 'a'));
  EXPECT_EQ(read_file(disk + "/DESCRIPT.ION"), "BIG.TXT the big one\r\n");
  // The log holds bare names without src/, under a disk header that starts with an empty line.
  EXPECT_EQ(read_file(scratch.path() + "/copy.log"), "\nDisk number 1\nBIG.TXT\nA.TXT\n");
  EXPECT_EQ(result.errors, "");
}

TEST_F(EndToEnd, StopsAtThePrompt) {
  struct Case {
    const char* name;
    // An empty string means that standard input ends before any key is read.
    std::string input;
    std::string ending;
  };
  const std::vector<Case> cases = {
      {"escape", "\x1b", "\nProgam stopped by user.\n"},
      {"end of input", "", "\nProgram stopped: no key could be read.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = run_velm(options({"-log:copy.log", "src/BIG.TXT", "a:"}, c.input));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, banner +
                                 "Creation of log file:copy.log during file(s) copy ...\n"
                                 "\nAnalyzing file(s) ...\n"
                                 "Starting copy of 1 file(s)\n" +
                                 prompt + c.ending);
    EXPECT_FALSE(exists(disk + "/BIG.TXT"));
    // The log has been created by then but holds not even a disk header, since no disk was
    // accepted.
    EXPECT_EQ(read_file(scratch.path() + "/copy.log"), "");
    EXPECT_EQ(result.errors, "");
  }
}

TEST_F(EndToEnd, DriveThatMapsToNothingIsReportedAndAskedAgain) {
  // Each k answers one prompt and meets the same warning; the third prompt finds the input at its
  // end, which stops the run instead of asking forever.
  ProcessOptions o = options({"src/A.TXT", "A:"}, "kk");
  o.env["VELM_DRIVE_A"] = scratch.path() + "/no-such-drive";
  const ProcessResult result = run_velm(o);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  const std::string warning =
      "Warning: Drive A: not ready (" + scratch.path() + "/no-such-drive). Error:2\n";
  EXPECT_EQ(result.output, banner +
                               "\nAnalyzing file(s) ...\n"
                               "Starting copy of 1 file(s)\n" +
                               prompt + warning + prompt + warning + prompt +
                               "\nProgram stopped: no key could be read.\n");
  EXPECT_EQ(result.errors, "");
}

TEST_F(EndToEnd, UsageWithoutArguments) {
  const ProcessResult result = run_velm(options({}, ""));
  EXPECT_EQ(result.exit_code, 1);
  // The usage text goes to standard output, not to the error stream, and shows the program by the
  // path it was started with.
  EXPECT_THAT(result.output,
              ::testing::HasSubstr("Usage:\n" + std::string(VELM_BINARY) +
                                   " [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n"));
  EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace velm::e2e
