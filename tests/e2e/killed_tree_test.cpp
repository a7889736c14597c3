// velm killed by SIGKILL before each write of a run that fills a folder of
// long names past its first cluster, then run again on the same series: once
// fsck.fat -a has repaired what the kill left (lost clusters, long-name
// entries without their short entry), fsck.fat -n reports nothing, and
// every file and description comes back with mcopy.
//
// strace kills the program when it enters the N-th pwrite64, so writes 1 to
// N-1 have reached the image and write N has not; no hook in the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/traced_run.h"

namespace velm::e2e {
namespace {

using fat::testing::find_tool;
using fat::testing::run_tool;
using fat::testing::ToolRun;

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class KilledTree : public TracedImageRun {};

TEST_F(KilledTree, RunAgainAfterAKillAtEachWriteLeavesOnlyWhatFsckMends) {
  // Names of two to four entries, and one of nineteen that spans three
  // clusters of the folder: entry sets across the folder's clusters as it
  // grows from one to seven.
  std::vector<std::string> names = {"Notes on the trip.txt",
                                    "Short one.c",
                                    "A somewhat longer file name.md",
                                    "Mixed Case.Txt",
                                    "x y",
                                    "Budget for the year 2024.ods",
                                    "Photo index.html",
                                    "The minutes of the meeting.doc",
                                    "Recipe book part one.pdf",
                                    "Plan.draft.txt",
                                    std::string(226, 'L') + ".txt",
                                    "Songs.list"};
  for (int i = 1; i <= 12; ++i) {
    names.push_back("Letters to friends " + std::to_string(i) + ".txt");
  }
  Files sources;
  for (std::size_t i = 0; i < names.size(); ++i) {
    sources["tree/" + names[i]] = patterned_bytes(300 * (i + 1), static_cast<unsigned>(i));
  }
  for (const char* inner : {"Inner notes one.txt", "Inner notes two.txt", "Inner notes 3.txt"}) {
    sources[std::string("tree/Sub folder/") + inner] = inner;
  }
  const std::string folder_entry = "\"Sub folder\" the inner one\r";
  const std::vector<std::string> file_entries = {
      "\"Inner notes two.txt\" two\r", "\"Letters to friends 5.txt\" five\r",
      "\"Notes on the trip.txt\" trip\r", "Songs.list songs\r"};
  const Files lists = {{"tree/DESCRIPT.ION", file_entries[2] + "\n" + file_entries[1] + "\n" +
                                                 folder_entry + "\n" + file_entries[3] + "\n"},
                       {"tree/Sub folder/DESCRIPT.ION", file_entries[0] + "\n"}};
  std::filesystem::create_directories(source + "/tree/Sub folder");
  for (const auto& files : {sources, lists}) {
    for (const auto& [name, contents] : files) {
      source_file(name, contents);
    }
  }
  const std::string series = path("series");
  const std::string repaired = path("repaired.img");
  const std::string restored = path("restored");
  const std::string trace = path("trace.txt");
  ProcessOptions o = options({"-r", "src/tree", "a:"}, "series/d%02d.img");

  std::filesystem::create_directories(series);
  trace_calls(o, strace, "pwrite64", trace);
  const ProcessResult whole = run_velm(o);
  ASSERT_EQ(whole.exit_code, 0) << whole.output << whole.errors;
  ASSERT_NE(whole.output.find("All files copied."), std::string::npos) << whole.output;
  const std::size_t writes = calls_in(file_text(trace), "pwrite64");
  ASSERT_GE(writes, 50u) << file_text(trace);

  for (std::size_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("killed before write " + std::to_string(n) + " of " + std::to_string(writes));
    std::filesystem::remove_all(series);
    std::filesystem::create_directories(series);
    trace_calls(o, strace, "pwrite64", "/dev/null",
                "pwrite64:signal=KILL:when=" + std::to_string(n));
    const ProcessResult killed = run_velm(o);
    ASSERT_TRUE(ended_by(killed, SIGKILL));

    o.wrapper.clear();
    const ProcessResult again = run_velm(o);
    ASSERT_EQ(again.exit_code, 0) << again.output << again.errors;

    std::filesystem::remove_all(restored);
    std::filesystem::create_directories(restored);
    std::vector<std::string> list_lines;
    for (const std::string& image : images("series/d%02d.img")) {
      std::filesystem::copy_file(image, repaired,
                                 std::filesystem::copy_options::overwrite_existing);
      const ToolRun repair = run_tool("fsck.fat", {"-a", repaired});
      EXPECT_LE(repair.exit_code, 1) << repair.output << repair.errors;
      const std::vector<std::string> left =
          fat::testing::fsck_reports(fat::testing::check_image(repaired));
      EXPECT_TRUE(left.empty()) << image << ": fsck.fat -n after -a says [" << left.front() << "]\n"
                                << run_tool("fsck.fat", {"-n", repaired}).output;
      const ToolRun copied = run_tool("mcopy", {"-s", "-n", "-m", "-i", repaired, "::*", restored});
      EXPECT_EQ(copied.exit_code, 0) << copied.errors;
      for (const auto& [list, text] : lists) {
        const std::string at = restored + "/" + list;
        if (exists(at)) {
          const std::vector<std::string> lines = sorted_lines(file_text(at));
          list_lines.insert(list_lines.end(), lines.begin(), lines.end());
          std::filesystem::remove(at);
        }
      }
    }
    for (const auto& [name, contents] : sources) {
      const std::string at = restored + "/" + name;
      ASSERT_TRUE(exists(at)) << name << " is lost";
      EXPECT_EQ(file_text(at), contents) << name;
    }
    // Each file's line once; the folder's own line goes in where the folder
    // is made, and a run again uses the folder the killed run made as it is.
    const auto folder_line = std::find(list_lines.begin(), list_lines.end(), folder_entry);
    if (folder_line != list_lines.end()) {
      list_lines.erase(folder_line);
    }
    std::sort(list_lines.begin(), list_lines.end());
    EXPECT_EQ(list_lines, file_entries);
  }
}

}  // namespace
}  // namespace velm::e2e
