// Faults during a run of the built program: whatever goes wrong, no file is
// lost or half written, and no copy is claimed that did not happen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

using Names = std::vector<std::string>;

const std::string big = patterned_bytes(20000, 1);
const std::string small = patterned_bytes(100, 2);

std::string summary(int failed) { return expected::summary_text("N", "N", "N", failed); }

class Faults : public DriveA {
 protected:
  void SetUp() override {
    DriveA::SetUp();
    write_file(source + "/BIG.TXT", big);
    write_file(source + "/A.TXT", small);
    write_file(source + "/DESCRIPT.ION", "BIG.TXT the big one\r\nA.TXT the small one\r\n");
  }
  std::string log() const { return read_file(scratch.path() + "/copy.log"); }
};

// Writes beyond the file size limit fail with EFBIG in mid-file; the program
// ignores SIGXFSZ and goes on with the next file.
TEST_F(Faults, CopyFailingInMidFileLeavesNoPartialFile) {
  struct Case {
    const char* name;
    bool older_copy_on_disk;
  };
  for (const Case& c : {Case{"fresh disk", false}, Case{"disk holding an older copy", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(disk);
    std::filesystem::create_directory(disk);
    if (c.older_copy_on_disk) {
      write_file(disk + "/BIG.TXT", "older copy");
    }
    ProcessOptions o = options({"-log:copy.log", "src/*.TXT", "a:"}, "k");
    o.file_size_limit = 8192;
    ProcessResult result = run_velm(o);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    mask_unused_figures(result.output);
    EXPECT_EQ(result.output, banner +
                                 "Creation of log file:copy.log during file(s) copy ...\n"
                                 "\nAnalyzing file(s) ...\n"
                                 "Starting copy of 2 file(s)\n" +
                                 prompt_a +
                                 "Copying src/BIG.TXT on drive A:\n"
                                 "Warning: Copy Failed. Error:" +
                                 std::to_string(EFBIG) +
                                 "\n"
                                 "Copying src/A.TXT on drive A:\n" +
                                 summary(1));
    const Names expected_names = c.older_copy_on_disk ? Names{"A.TXT", "BIG.TXT", "DESCRIPT.ION"}
                                                      : Names{"A.TXT", "DESCRIPT.ION"};
    EXPECT_EQ(names_in(disk), expected_names);
    if (c.older_copy_on_disk) {
      EXPECT_EQ(read_file(disk + "/BIG.TXT"), "older copy");
    }
    EXPECT_EQ(read_file(disk + "/A.TXT"), small);
    // The entry goes onto the disk before the copy and stays there.
    EXPECT_EQ(read_file(disk + "/DESCRIPT.ION"), "BIG.TXT the big one\r\nA.TXT the small one\r\n");
    EXPECT_EQ(log(), "\nDisk number 1\nBIG.TXTWarning: Copy failed.\nA.TXT\n");
    EXPECT_EQ(result.errors, "");
  }
}

// The source changes while the program waits at the prompt, after the
// analysis has measured it: its copy fails, and the other file is copied.
TEST_F(Faults, SourceChangedBetweenAnalysisAndCopy) {
  enum class Change { removed, replaced_by_directory, replaced_by_fifo, grown };
  struct Case {
    const char* name;
    Change change;
    std::string warning;  // of the copy of BIG.TXT
  };
  const auto failed = [](int error) {
    return "Warning: Copy Failed. Error:" + std::to_string(error) + "\n";
  };
  const std::vector<Case> cases = {
      {"removed", Change::removed, failed(ENOENT)},
      {"replaced by a directory", Change::replaced_by_directory, failed(EISDIR)},
      // Refused at once, not waited for.
      {"replaced by a FIFO", Change::replaced_by_fifo, failed(EINVAL)},
      // Not the file the plan counted.
      {"grown", Change::grown, "Warning: src/BIG.TXT changed since it was measured.\n"},
  };
  const std::string grown = big + patterned_bytes(5000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(disk);
    std::filesystem::create_directory(disk);
    write_file(source + "/BIG.TXT", big);
    RunningVelm velm = start_velm(options({"-log:copy.log", "src/BIG.TXT", "src/A.TXT", "a:"}));
    ASSERT_TRUE(wait_for_output(velm, prompt_a));
    std::filesystem::remove(source + "/BIG.TXT");
    if (c.change == Change::replaced_by_directory) {
      std::filesystem::create_directory(source + "/BIG.TXT");
    } else if (c.change == Change::replaced_by_fifo) {
      ASSERT_EQ(mkfifo((source + "/BIG.TXT").c_str(), 0600), 0);
    } else if (c.change == Change::grown) {
      write_file(source + "/BIG.TXT", grown);
    }
    send_input(velm, "k");
    ProcessResult result = finish_velm(velm);
    std::filesystem::remove_all(source + "/BIG.TXT");
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    mask_unused_figures(result.output);
    EXPECT_EQ(result.output, banner +
                                 "Creation of log file:copy.log during file(s) copy ...\n"
                                 "\nAnalyzing file(s) ...\n"
                                 "Starting copy of 2 file(s)\n" +
                                 prompt_a + "Copying src/BIG.TXT on drive A:\n" + c.warning +
                                 "Copying src/A.TXT on drive A:\n" + summary(1));
    EXPECT_EQ(names_in(disk), (Names{"A.TXT", "DESCRIPT.ION"}));
    EXPECT_EQ(log(), "\nDisk number 1\nBIG.TXTWarning: Copy failed.\nA.TXT\n");
    EXPECT_EQ(read_file(disk + "/A.TXT"), small);
    EXPECT_EQ(result.errors, "");
  }
}

// A sparse file larger than the drive's free space fits on no disk, so the
// run asks for a second disk after the first; while it waits there, the
// drive's directory goes away and comes back.
TEST_F(Faults, DriveDirectoryDisappearsInTheMiddleOfARun) {
  struct statvfs space {};
  ASSERT_EQ(statvfs(disk.c_str(), &space), 0);
  const auto huge = static_cast<std::uintmax_t>(space.f_bavail) * 2048 + (std::uintmax_t{1} << 30);
  write_file(source + "/HUGE.BIN", "");
  std::filesystem::resize_file(source + "/HUGE.BIN", huge);

  RunningVelm velm = start_velm(options({"-log:copy.log", "src/A.TXT", "src/HUGE.BIN", "a:"}));
  ASSERT_TRUE(wait_for_output(velm, prompt_a, 1));
  send_input(velm, "k");
  ASSERT_TRUE(wait_for_output(velm, prompt_a, 2));
  EXPECT_EQ(read_file(disk + "/A.TXT"), small);
  std::filesystem::remove_all(disk);
  send_input(velm, "k");
  ASSERT_TRUE(wait_for_output(velm, prompt_a, 3));
  std::filesystem::create_directory(disk);
  send_input(velm, "k");
  ASSERT_TRUE(wait_for_output(velm, prompt_a, 4));
  send_input(velm, "\x1b");
  ProcessResult result = finish_velm(velm);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  mask_unused_figures(result.output);
  const std::string not_ready = "Warning: Drive A: not ready (" + disk + "). Error:2\n";
  EXPECT_EQ(result.output, banner +
                               "Creation of log file:copy.log during file(s) copy ...\n"
                               "\nAnalyzing file(s) ...\n"
                               "\nYou need at least an ED 3.5 disk, because a file bigger than "
                               "1.44 Mb has been detected\n" +
                               expected::split_hint(1440) + "Starting copy of 2 file(s)\n" +
                               prompt_a + "Copying src/A.TXT on drive A:\n" +
                               "\nUnused space on disk ...: N\n1 remaining file(s)\n" + prompt_a +
                               not_ready + prompt_a +
                               "\nUnused space on disk ...: N\n1 remaining file(s)\n" + prompt_a +
                               "\nProgam stopped by user.\n");
  // The second disk is counted once, when its drive answered.
  EXPECT_EQ(log(), "\nDisk number 1\nA.TXT\n\nDisk number 2\n");
  EXPECT_EQ(names_in(disk), Names{});
  EXPECT_EQ(result.errors, "");
}

// The run goes on to the end, says once that the log cannot be written, and
// fails.
TEST_F(Faults, LogWhoseWritesFailIsReported) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  ProcessResult result = run_velm(options({"-log:/dev/full", "src/*.TXT", "a:"}, "k"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  mask_unused_figures(result.output);
  EXPECT_EQ(result.output, banner +
                               "Creation of log file:/dev/full during file(s) copy ...\n"
                               "\nAnalyzing file(s) ...\n"
                               "Starting copy of 2 file(s)\n" +
                               prompt_a +
                               "\nWarning: Cannot write log file:/dev/full Error:28\n"
                               "Copying src/BIG.TXT on drive A:\n"
                               "Copying src/A.TXT on drive A:\n" +
                               summary(0));
  EXPECT_EQ(read_file(disk + "/BIG.TXT"), big);
  EXPECT_EQ(read_file(disk + "/A.TXT"), small);
  EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace velm::e2e
