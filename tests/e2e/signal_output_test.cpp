// A signal that ends a run loses nothing of what the run printed: standard
// output redirected to a pipe or a file holds every line printed before the
// signal, so the console names at least every disk and file the log names.
//
// strace sends the signal when the program enters its N-th fsync (an image
// made, an image flushed at its disk's end); no hook in the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/traced_run.h"

namespace velm::e2e {
namespace {

using fat::testing::check_image;
using fat::testing::find_tool;
using fat::testing::run_tool;
using fat::testing::ToolRun;

class SignalOutput : public TracedImageRun {};

TEST_F(SignalOutput, WhatWasPrintedBeforeTheSignalIsWritten) {
  // A tree with descriptions over four or five 160 KB images.
  source_file("DESCRIPT.ION", "proj the project\r\n");
  for (const char* folder : {"proj/a", "proj/b"}) {
    std::filesystem::create_directories(source + "/" + folder);
    std::string list;
    for (int file = 1; file <= 4; ++file) {
      const std::string name = "part" + std::to_string(file) + ".bin";
      source_file(std::string(folder) + "/" + name,
                  patterned_bytes(static_cast<std::size_t>(30'000 + 11'000 * file),
                                  static_cast<unsigned>(file)));
      list += name + " piece " + std::to_string(file) + "\r\n";
    }
    source_file(std::string(folder) + "/DESCRIPT.ION", list);
  }
  std::filesystem::create_directories(path("series"));
  ProcessOptions o =
      options({"-r", "--format=160", "-log:copy.log", "src/proj", "a:"}, "series/d%02d.img");
  const std::string trace = path("trace.txt");
  trace_calls(o, strace, "fsync", trace);
  const ProcessResult whole = run_velm(o);
  ASSERT_EQ(whole.exit_code, 0) << whole.output << whole.errors;
  ASSERT_NE(whole.output.find("\nDisk 4: image"), std::string::npos) << whole.output;
  const std::size_t syncs = calls_in(file_text(trace), "fsync");
  ASSERT_GE(syncs, 8u) << file_text(trace);

  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // From the first disk's flush at its end: its records are in the log by then.
    for (std::size_t n = 3; n <= syncs; ++n) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + " at fsync " + std::to_string(n));
      std::filesystem::remove_all(path("series"));
      std::filesystem::create_directories(path("series"));
      std::filesystem::remove(path("copy.log"));
      trace_calls(o, strace, "fsync", "/dev/null",
                  "fsync:signal=" + std::to_string(signal_number) + ":when=" + std::to_string(n));
      const ProcessResult ended = run_velm(o);
      ASSERT_FALSE(ended.timed_out);
      ASSERT_EQ(ended.signal, signal_number) << "exit " << ended.exit_code << "\n"
                                             << ended.output << ended.errors;
      // Nothing printed is lost, and nothing is printed twice.
      EXPECT_EQ(ended.output, whole.output.substr(0, ended.output.size()));
      const std::vector<std::vector<std::string>> logged = disks_in_log(log());
      ASSERT_FALSE(logged.empty()) << "the signal came before the first disk";
      for (std::size_t disk = 1; disk <= logged.size(); ++disk) {
        EXPECT_NE(ended.output.find("\nDisk " + std::to_string(disk) + ": image"),
                  std::string::npos)
            << "disk " << disk << " is in the log, not on the console:\n"
            << ended.output;
      }
      std::size_t records = 0;
      for (const std::vector<std::string>& files : logged) {
        records += files.size();
      }
      EXPECT_GE(occurrences(ended.output, "Copying "), records) << ended.output;
      for (const std::string& name : names_in(path("series"))) {
        if (name.front() != '.') {
          const ToolRun fsck = check_image(path("series/" + name));
          EXPECT_EQ(fsck.exit_code, 0) << name << ":\n" << fsck.output << fsck.errors;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velm::e2e
