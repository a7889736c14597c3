// Names and command lines that try to steer velm into destroying or forging
// files: the built program, with drive A: mapped to a scratch directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

class Hostile : public DriveA {};

// Names that velm's own pattern expansion produces are path words, never
// the log option or the drive word.
TEST_F(Hostile, ExpandedNamesAreNeverTheLogOrTheDrive) {
  write_file(scratch / "notes.txt", "my notes");
  write_file(scratch / "-log:notes.txt", "");
  write_file(scratch / "b:", "");
  const ProcessResult result = run_velm(options({"*", "a:"}, "k"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(read_file(scratch / "notes.txt"), "my notes");
  EXPECT_EQ(read_file(disk + "/notes.txt"), "my notes");
  EXPECT_TRUE(exists(disk + "/-log:notes.txt"));
  EXPECT_TRUE(exists(disk + "/b:"));
}

// A usage error leaves an existing log as it was.
TEST_F(Hostile, UsageErrorKeepsAnOldLog) {
  write_file(scratch / "important.txt", "keep me");
  const ProcessResult result = run_velm(options({"-log:important.txt", "a:"}));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(read_file(scratch / "important.txt"), "keep me");
}

// A log that is one of the files to copy, or a list the run reads, is
// refused before anything is written.
TEST_F(Hostile, LogThatTheRunReads) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string log;
  };
  write_file(source + "/a.txt", "source a");
  write_file(source + "/b.txt", "source b");
  write_file(source + "/DESCRIPT.ION", "a.txt the a file\r\n");
  const std::vector<Case> cases = {
      {"a file to copy", {"-log:src/a.txt", "src/a.txt", "src/b.txt", "a:"}, "src/a.txt"},
      {"a list the run reads", {"-log:src/DESCRIPT.ION", "src/a.txt", "a:"}, "src/DESCRIPT.ION"},
      {"the same file by another name",
       {"-log:./src/../src/b.txt", "src/b.txt", "a:"},
       "./src/../src/b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = run_velm(options(c.words, "k"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.errors, "velm: log file " + c.log + " is also read by this run\n");
    EXPECT_EQ(read_file(source + "/a.txt"), "source a");
    EXPECT_EQ(read_file(source + "/b.txt"), "source b");
    EXPECT_EQ(read_file(source + "/DESCRIPT.ION"), "a.txt the a file\r\n");
    EXPECT_TRUE(names_in(disk).empty());
  }
}

// A name cannot forge log records or console lines, nor reach the terminal
// with escape codes; the file keeps its name.
TEST_F(Hostile, ControlCharactersInNames) {
  const std::string forged = "x.txt\n\nDisk number 7\nFORGED.TXT";
  const std::string failing = "y.txtWarning: Copy failed.\x1b[2J";
  write_file(source + "/" + forged, "f");
  write_file(source + "/" + failing, "g");
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "k"));
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(read_file(scratch / "copy.log"),
            "\nDisk number 1\nx.txt??Disk number 7?FORGED.TXT\ny.txtWarning: Copy failed.?[2J\n");
  EXPECT_EQ(occurrences(result.output, "\x1b"), 0u);
  EXPECT_NE(result.output.find("Copying src/x.txt??Disk number 7?FORGED.TXT on drive A:\n"),
            std::string::npos);
  EXPECT_EQ(read_file(disk + "/" + forged), "f");
}

// A backslash and a colon are characters of Linux names.
TEST_F(Hostile, BackslashesAndColonsAreNameCharacters) {
  write_file(source + "/slash.txt", "plain");
  write_file(source + "/back\\slash.txt", "with a backslash");
  write_file(scratch / "a:colon.txt", "colon");
  write_file(source + "/DESCRIPT.ION", "slash.txt plain\r\nback\\slash.txt backslash\r\n");
  write_file(scratch / "DESCRIPT.ION", "a:colon.txt colon\r\n");
  const ProcessResult result =
      run_velm(options({"src/slash.txt", "src/back\\slash.txt", "a:colon.txt", "a:"}, "k"));
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(read_file(disk + "/slash.txt"), "plain");
  EXPECT_EQ(read_file(disk + "/back\\slash.txt"), "with a backslash");
  EXPECT_EQ(read_file(disk + "/a:colon.txt"), "colon");
  const std::string list = read_file(disk + "/DESCRIPT.ION");
  for (const std::string entry :
       {"slash.txt plain", "back\\slash.txt backslash", "a:colon.txt colon"}) {
    EXPECT_NE(list.find(entry + "\r\n"), std::string::npos) << entry;
  }
}

}  // namespace
}  // namespace velm::e2e
