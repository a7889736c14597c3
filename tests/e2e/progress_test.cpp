// The progress line of a slow copy, from the built program: its copies are
// slowed by strace, which holds each copy_file_range before it runs. The
// line is on a pseudo-terminal standard error only, and cleared at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/traced_run.h"
#include "e2e/velm_process.h"
#include "support/judges.h"
#include "support/scratch_directory.h"

namespace velm::e2e {
namespace {

using fat::testing::find_tool;
using fat::testing::run_tool;
using fat::testing::ToolRun;

constexpr std::size_t piece = 64 * 1024;
constexpr int pieces = 4;
constexpr const char* held_microseconds = "400000";  // each piece, four in all: 1.6 s

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why_not;
    strace = usable_strace(why_not);
    if (strace.empty()) {
      GTEST_SKIP() << why_not;
    }
    std::filesystem::create_directories(scratch / "src");
    std::filesystem::create_directories(scratch / "disk");
    scratch.write("src/SLOW.BIN", patterned_bytes(pieces * piece, 7));
  }

  // A run that copies src/`name` with each piece held, standard error as given.
  ProcessResult slow_run(const std::string& drive, Stream errors, unsigned short columns = 0,
                         const std::string& name = "SLOW.BIN") const {
    ProcessOptions o = options_in(scratch, {"-log:copy.log", "src/" + name, "a:"}, drive, "k");
    o.terminal_columns = columns;
    trace_calls(o, strace, "copy_file_range", "/dev/null",
                std::string("copy_file_range:delay_enter=") + held_microseconds);
    o.errors = errors;
    return run_velm(o);
  }

  std::string strace;
  ScratchDirectory scratch;
};

TEST_F(Progress, ShownAtATerminalAndClearedAtTheEnd) {
  for (const std::string drive : {"disk%02d.img", "disk"}) {
    SCOPED_TRACE(drive);
    const ProcessResult run = slow_run(drive, Stream::terminal);
    ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
    // After a second at least the last piece, rewriting the line in place.
    EXPECT_NE(run.errors.find("\r 100% of SLOW.BIN"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), std::string::npos) << run.errors;
    const std::string cleared = "\r" + std::string(17, ' ') + "\r";
    EXPECT_TRUE(run.errors.ends_with(cleared)) << run.errors;
    EXPECT_EQ(run.output.find("% of"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nAll files copied.\n"), std::string::npos) << run.output;
    EXPECT_EQ(file_text(scratch / "copy.log"), "\nDisk number 1\nSLOW.BIN\n");
  }
}

// On a terminal narrower than the line, the name is cut at its start, so
// that the line never wraps and its clear takes all of it.
TEST_F(Progress, WithinANarrowTerminal) {
  const std::string name = "a-name-longer-than-this-terminal-is-wide.bin";
  std::filesystem::rename(scratch / "src/SLOW.BIN", scratch / ("src/" + name));
  for (const std::string drive : {"disk%02d.img", "disk"}) {
    SCOPED_TRACE(drive);
    const ProcessResult run = slow_run(drive, Stream::terminal, 40, name);
    ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_NE(run.errors.find("\r 100% of ...n-this-terminal-is-wide.bin"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find(name), std::string::npos) << run.errors;
    EXPECT_TRUE(run.errors.ends_with("\r" + std::string(39, ' ') + "\r")) << run.errors;
    EXPECT_EQ(file_text(scratch / "copy.log"), "\nDisk number 1\n" + name + "\n");
  }
}

TEST_F(Progress, NeverOnAPipe) {
  const ProcessResult run = slow_run("disk%02d.img", Stream::captured);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.find("% of"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace velm::e2e
