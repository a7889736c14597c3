// End-to-end runs of the built program, with drive A: mapped to a scratch
// directory and the keys on standard input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

const std::string banner = "\nVELM Ver. 1.21 \nUtility for disk filling for OS/2 2.xx\n";
const std::string prompt = "\nInsert a new disk in drive A:\nPress ESC to STOP or any other key to continue ...\n";

// Splits the output at the unused-space figures, which depend on the host
// file system, and returns them.
std::vector<std::string> unused_figures(std::string& output) {
  static const std::regex figure(R"((Unused [^:\n]*: )(\d+))");
  std::vector<std::string> figures;
  std::string masked;
  auto begin = output.cbegin();
  std::smatch match;
  while (std::regex_search(begin, output.cend(), match, figure)) {
    masked.append(begin, match[2].first);
    masked += "N";
    figures.push_back(match[2]);
    begin = match[2].second;
  }
  masked.append(begin, output.cend());
  output = masked;
  return figures;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    source = scratch.path + "/src";
    disk = scratch.path + "/disk";
    std::filesystem::create_directory(source);
    std::filesystem::create_directory(disk);
    write_file(source + "/BIG.TXT", std::string(3000, 'b'));
    write_file(source + "/A.TXT", std::string(100, 'a'));
    write_file(source + "/DESCRIPT.ION", "BIG.TXT the big one\r\nOTHER.TXT not here\r\n");
  }
  ProcessOptions options(std::vector<std::string> arguments, std::string input) const {
    ProcessOptions o;
    o.arguments = std::move(arguments);
    o.env = {{"VELM_DRIVE_A", disk}};
    o.input = std::move(input);
    o.directory = scratch.path;
    return o;
  }
  ScratchDirectory scratch;
  std::string source;
  std::string disk;
};

TEST_F(EndToEnd, CompleteRunCopiesFilesListsAndLog) {
  ProcessResult result = run_velm(options({"-log:copy.log", "src/*.TXT", "a:"}, "k"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  const std::vector<std::string> figures = unused_figures(result.output);
  EXPECT_EQ(result.output, banner + "Creation of log file:copy.log during file(s) copy ...\n"
                                    "\nAnalyzing file(s) ...\n"
                                    "Starting copy of 2 file(s)\n" +
                               prompt +
                               "Copying src/BIG.TXT on drive A:\n"
                               "Copying src/A.TXT on drive A:\n"
                               "\nUnused space on disk ...: N\n\n"
                               "\nAll files copied.\n"
                               "Unused total space (except last disk).....: N\n"
                               "Unused total space .......................: N\n");
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures[1], "0");
  EXPECT_EQ(figures[2], figures[0]);
  EXPECT_EQ(read_file(disk + "/BIG.TXT"), std::string(3000, 'b'));
  EXPECT_EQ(read_file(disk + "/A.TXT"), std::string(100, 'a'));
  EXPECT_EQ(read_file(disk + "/DESCRIPT.ION"), "BIG.TXT the big one\r\n");
  EXPECT_EQ(read_file(scratch.path + "/copy.log"), "\nDisk number 1\nBIG.TXT\nA.TXT\n");
  EXPECT_EQ(result.errors, "");
}

TEST_F(EndToEnd, StopsAtThePrompt) {
  struct Case {
    const char* name;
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
    EXPECT_EQ(result.output, banner + "Creation of log file:copy.log during file(s) copy ...\n"
                                      "\nAnalyzing file(s) ...\n"
                                      "Starting copy of 1 file(s)\n" +
                                 prompt + c.ending);
    EXPECT_FALSE(exists(disk + "/BIG.TXT"));
    EXPECT_EQ(read_file(scratch.path + "/copy.log"), "");
  }
}

TEST_F(EndToEnd, DriveThatMapsToNothingIsReportedAndAskedAgain) {
  ProcessOptions o = options({"src/A.TXT", "A:"}, "kk");
  o.env["VELM_DRIVE_A"] = scratch.path + "/no-such-drive";
  const ProcessResult result = run_velm(o);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  const std::string warning = "Warning: Drive A: not ready (" + scratch.path + "/no-such-drive). Error:2\n";
  EXPECT_EQ(result.output, banner + "\nAnalyzing file(s) ...\n"
                                    "Starting copy of 1 file(s)\n" +
                               prompt + warning + prompt + warning + prompt +
                               "\nProgram stopped: no key could be read.\n");
}

TEST_F(EndToEnd, UsageWithoutArguments) {
  const ProcessResult result = run_velm(options({}, ""));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.output, ::testing::HasSubstr("Usage:\n" + std::string(VELM_BINARY) +
                                                  " [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n"));
}

}  // namespace
}  // namespace velm::e2e
