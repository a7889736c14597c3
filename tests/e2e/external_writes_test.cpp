// Another program writes an image while velm fills it (mcopy takes no lock):
// velm sees the sectors it relies on changed before it writes its next FAT
// or directory sectors, loses that disk and writes nothing more to it, so the
// other program's file stays whole. strace holds velm at the read that checks
// them while mcopy writes; no hook in the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/traced_run.h"

namespace velm::e2e {
namespace {

namespace fs = std::filesystem;
using fat::testing::check_image;
using fat::testing::find_tool;
using fat::testing::run_tool;
using fat::testing::ToolRun;

// The boot sector, the FATs and the root of a 1440 KB floppy: what velm reads back to check.
constexpr std::size_t metadata_bytes = (1 + 2 * 9 + 14) * 512;

class ExternalWrites : public TracedImageRun {};

TEST_F(ExternalWrites, AnImageMcopyWritesMeanwhileIsLostAndItsFileStaysWhole) {
  if (find_tool("mcopy").empty()) {
    GTEST_SKIP() << "mtools is not installed";
  }
  source_file("A.BIN", patterned_bytes(40'000, 1));
  source_file("B.BIN", patterned_bytes(30'000, 2));
  const std::string theirs = patterned_bytes(50'000, 3);
  scratch.write("theirs.bin", theirs);
  ProcessOptions o = options({"src/A.BIN", "src/B.BIN", "a:"}, "c%d.img");
  const std::string trace = path("trace.txt");
  trace_calls(o, strace, "pread64", trace);
  const ProcessResult traced = run_velm(o);
  ASSERT_EQ(traced.exit_code, 0) << traced.output << traced.errors;
  // The first read of the metadata from byte 0.
  const std::size_t check = first_call(file_text(trace), "pread64",
                                       "\\d+, .*, " + std::to_string(metadata_bytes) + ", 0");
  ASSERT_GT(check, 0u) << file_text(trace);
  fs::remove(path("c1.img"));

  trace_calls(o, strace, "pread64", "/dev/null",
              "pread64:delay_enter=1500000:when=" + std::to_string(check));
  RunningVelm velm = start_velm(o);
  // While velm waits at its check, the image is there: mcopy writes a file into it.
  for (int i = 0; i < 100 && !fs::exists(path("c1.img")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const ToolRun copied =
      run_tool("mcopy", {"-i", path("c1.img"), path("theirs.bin"), "::THEIRS.BIN"});
  ASSERT_EQ(copied.exit_code, 0) << copied.errors;
  const ProcessResult ended = finish_velm(velm);
  EXPECT_EQ(ended.exit_code, 1) << ended.output << ended.errors;
  EXPECT_NE(ended.output.find("not ready (c1.img). Error:116\n"), std::string::npos)
      << ended.output;
  EXPECT_EQ(ended.output.find("All files copied."), std::string::npos);
  const ToolRun typed = run_tool("mtype", {"-i", path("c1.img"), "::THEIRS.BIN"});
  EXPECT_EQ(typed.exit_code, 0) << typed.errors;
  EXPECT_TRUE(typed.output == theirs);
  const ToolRun fsck = check_image(path("c1.img"));
  EXPECT_EQ(fsck.exit_code, 0) << fsck.output << fsck.errors;
}

}  // namespace
}  // namespace velm::e2e
