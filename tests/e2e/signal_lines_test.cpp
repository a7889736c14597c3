// A signal that ends a tree series leaves the disks saying what the log
// says: every file an image holds is in the log, and every description line
// an image holds names what its folder holds there. strace sends the signal
// when the program enters its N-th copy_file_range (a file's data) or
// pwrite64 (the FATs and the entries); no hook in the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/traced_run.h"

namespace velm::e2e {
namespace {

namespace fs = std::filesystem;
using fat::testing::check_image;
using fat::testing::find_tool;
using fat::testing::run_tool;
using fat::testing::ToolRun;

class SignalLines : public TracedImageRun {
 protected:
  // Each image's files (paths on the disk) must be in the log's records of its disk, and each
  // of its description lines must name a file or folder of the list's folder there.
  void expect_disks_as_logged() {
    const std::vector<std::vector<std::string>> logged = disks_in_log(log());
    for (std::size_t disk = 1;; ++disk) {
      const std::string image = path(numbered("series/d%02d.img", disk));
      if (!fs::exists(image)) {
        break;
      }
      SCOPED_TRACE(image);
      const ToolRun fsck = check_image(image);
      EXPECT_EQ(fsck.exit_code, 0) << fsck.output << fsck.errors;
      const std::string out = path(numbered("restored%02d", disk));
      fs::remove_all(out);
      fs::create_directories(out);
      const ToolRun copied = run_tool("mcopy", {"-s", "-n", "-m", "-i", image, "::*", out});
      if (copied.exit_code != 0 && copied.errors.find("not found") != std::string::npos) {
        continue;  // an image that holds nothing
      }
      ASSERT_EQ(copied.exit_code, 0) << copied.errors;
      const std::set<std::string> records =
          disk <= logged.size()
              ? std::set<std::string>(logged[disk - 1].begin(), logged[disk - 1].end())
              : std::set<std::string>();
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
        const std::string relative = fs::relative(entry.path(), out).string();
        if (entry.is_directory()) {
          continue;
        }
        if (entry.path().filename() != "DESCRIPT.ION") {
          EXPECT_EQ(records.count(relative), 1u) << relative << " is on the disk, not in the log";
          continue;
        }
        std::istringstream lines(file_text(entry.path()));
        for (std::string line; std::getline(lines, line);) {
          if (!described_name(line).empty()) {
            EXPECT_TRUE(fs::exists(entry.path().parent_path() / described_name(line)))
                << relative << " holds a line for " << described_name(line) << " without it";
          }
        }
      }
    }
  }
};

TEST_F(SignalLines, EveryFileOnTheDisksIsLoggedAndEveryLineHasItsFile) {
  // A tree with descriptions for its files and folders over several 160 KB images.
  source_file("DESCRIPT.ION", "proj the project\r\n");
  std::string top;
  for (const char* folder : {"a", "b"}) {
    fs::create_directories(source + "/proj/" + folder);
    top += std::string(folder) + " folder " + folder + "\r\n";
    std::string list;
    for (int file = 1; file <= 4; ++file) {
      const std::string name = "part" + std::to_string(file) + ".bin";
      source_file("proj/" + std::string(folder) + "/" + name,
                  patterned_bytes(static_cast<std::size_t>(30'000 + 11'000 * file),
                                  static_cast<unsigned>(file)));
      list += name + " piece " + std::to_string(file) + "\r\n";
    }
    source_file("proj/" + std::string(folder) + "/DESCRIPT.ION", list);
  }
  source_file("proj/DESCRIPT.ION", top);
  fs::create_directories(path("series"));
  ProcessOptions o =
      options({"-r", "--format=160", "-log:copy.log", "src/proj", "a:"}, "series/d%02d.img");
  const std::string trace = path("trace.txt");
  trace_calls(o, strace, "copy_file_range,pwrite64", trace);
  const ProcessResult whole = run_velm(o);
  ASSERT_EQ(whole.exit_code, 0) << whole.output << whole.errors;
  const std::map<std::string, std::size_t> calls = {
      {"copy_file_range", calls_in(file_text(trace), "copy_file_range")},
      {"pwrite64", calls_in(file_text(trace), "pwrite64")}};
  ASSERT_GE(calls.at("copy_file_range"), 8u);
  ASSERT_GE(calls.at("pwrite64"), 20u);

  for (const auto& [call, count] : calls) {
    for (std::size_t n = 1; n <= count; ++n) {
      SCOPED_TRACE("TERM at " + call + " " + std::to_string(n));
      fs::remove_all(path("series"));
      fs::create_directories(path("series"));
      fs::remove(path("copy.log"));
      trace_calls(o, strace, call, "/dev/null", call + ":signal=TERM:when=" + std::to_string(n));
      const ProcessResult ended = run_velm(o);
      ASSERT_FALSE(ended.timed_out);
      ASSERT_EQ(ended.signal, SIGTERM) << "exit " << ended.exit_code << "\n"
                                       << ended.output << ended.errors;
      expect_disks_as_logged();
    }
  }
}

}  // namespace
}  // namespace velm::e2e
