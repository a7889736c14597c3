// velm killed by SIGKILL before each write of a copy onto an image that
// already holds files: whatever was written until then, fsck.fat finds only
// what fsck.fat -a repairs without losing a file, and every file that was
// whole before the copy reads back unchanged, before and after the repair.
//
// strace kills the program when it enters the N-th pwrite64, so writes 1 to
// N-1 have reached the image and write N has not; no hook in the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/traced_run.h"

namespace velm::e2e {
namespace {

using fat::testing::check_image;
using fat::testing::copy_out;
using fat::testing::find_tool;
using fat::testing::root_names;
using fat::testing::run_tool;
using fat::testing::ToolRun;

// What fsck.fat -n may say of an image cut off between two writes: FAT
// copies that differ, clusters no file owns, a chain longer than its file
// (an append whose new size is not written yet), long-name entries without
// their short entry; the lines that name a file or frame the report.
bool harmless(const std::string& line) {
  static const std::vector<std::regex> allowed = {
      std::regex(R"(fsck\.fat \S+ \(.*\))"),
      std::regex(R"(.*: \d+ files, \d+/\d+ clusters)"),
      std::regex(R"()"),
      std::regex(R"(Leaving filesystem unchanged\.)"),
      std::regex(R"(FATs differ but appear to be intact\.)"),
      std::regex(R"(  Using first FAT\.)"),
      std::regex(R"(Reclaimed \d+ unused clusters? \(\d+ bytes?\)( in \d+ chains?)?\.)"),
      std::regex(R"(/.+)"),
      std::regex(R"(  File size is (\d+) bytes, cluster chain length is > \1 bytes\.)"),
      std::regex(R"(  Truncating file to \d+ bytes\.)"),
      std::regex(R"(Orphaned long file name part ".*")"),
      std::regex(R"(Unfinished long file name ".*"\.)"),
      std::regex(R"(  Auto-deleting\.)"),
  };
  for (const std::regex& pattern : allowed) {
    if (std::regex_match(line, pattern)) {
      return true;
    }
  }
  return false;
}

::testing::AssertionResult reports_only_harmless(const std::string& image) {
  const ToolRun fsck = check_image(image);
  std::istringstream lines(fsck.output + fsck.errors);
  for (std::string line; std::getline(lines, line);) {
    if (!harmless(line)) {
      return ::testing::AssertionFailure() << "fsck.fat -n says [" << line << "] in\n"
                                           << fsck.output << fsck.errors;
    }
  }
  return ::testing::AssertionSuccess();
}

// The contents each name may have after the kill; the names in
// maybe_absent may be missing.
struct Allowed {
  std::map<std::string, std::set<std::string>> contents;
  std::set<std::string> maybe_absent;
};

// fsck.fat -a turns the clusters no file owns into files of their own.
bool recovered_by_fsck(const std::string& name) {
  static const std::regex recovered(R"(FSCK\d{4}\.REC)");
  return std::regex_match(name, recovered);
}

::testing::AssertionResult holds_what_is_allowed(const std::string& image, const Allowed& allowed) {
  std::set<std::string> listed;
  for (const std::string& name : root_names(image)) {
    if (!recovered_by_fsck(name)) {
      listed.insert(name);
    }
  }
  for (const auto& [name, contents] : allowed.contents) {
    if (listed.count(name) == 0) {
      if (allowed.maybe_absent.count(name) == 0) {
        return ::testing::AssertionFailure() << image << ": " << name << " is gone";
      }
      continue;
    }
    const std::optional<std::string> copied = copy_out(image, name);
    if (!copied) {
      return ::testing::AssertionFailure() << image << ": mcopy cannot copy " << name;
    }
    if (contents.count(*copied) == 0) {
      return ::testing::AssertionFailure()
             << image << ": " << name << " gives " << copied->size() << " other bytes";
    }
    listed.erase(name);
  }
  if (!listed.empty()) {
    return ::testing::AssertionFailure() << image << ": mdir lists " << *listed.begin();
  }
  return ::testing::AssertionSuccess();
}

// The pwrite64 calls of a run as strace wrote them; fails unless they all
// go to one file, the image.
std::size_t image_writes(const std::string& trace) {
  std::istringstream lines(trace);
  std::set<std::string> files;
  std::size_t count = 0;
  static const std::regex write(R"((?:\d+ +)?pwrite64\((\d+),.*)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, write)) {
      files.insert(match[1]);
      ++count;
    }
  }
  EXPECT_LE(files.size(), 1u) << "pwrite64 to more than the image:\n" << trace;
  return count;
}

class CrashSafety : public TracedImageRun {};

TEST_F(CrashSafety, KilledAtEachWriteOfACopyNoFileIsLost) {
  struct Scenario {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before;  // on the image, by mcopy
    std::string source;                                       // the file velm copies
    std::string contents;
    std::string entry;  // its line in the source's list, "" for none
  };
  const std::string keep = patterned_bytes(5000, 1);
  const std::string long_kept = patterned_bytes(3000, 2);
  const std::string short_list = "KEEP.BIN kept\r\n";
  // 512 bytes: the list fills its cluster, and an entry needs a new one.
  const std::string full_list = short_list + std::string(495, 'x') + "\r\n";
  const std::vector<Scenario> scenarios = {
      {"new file with a long name, its entry in the list's last cluster",
       {{"KEEP.BIN", keep}, {"Long Name Kept.txt", long_kept}, {"DESCRIPT.ION", short_list}},
       "A new long name.bin",
       patterned_bytes(7000, 3),
       "\"A new long name.bin\" new\r\n"},
      {"replace of a same-name file",
       {{"KEEP.BIN", keep}, {"DATA.BIN", patterned_bytes(9000, 4)}},
       "DATA.BIN",
       patterned_bytes(6000, 5),
       ""},
      {"append to a DESCRIPT.ION that fills its cluster",
       {{"KEEP.BIN", keep}, {"DESCRIPT.ION", full_list}},
       "NEW.TXT",
       patterned_bytes(3000, 6),
       "NEW.TXT appended\r\n"},
  };
  const std::string image = path("floppy.img");
  const std::string base = path("base.img");
  const std::string repaired = path("repaired.img");
  const std::string trace = path("trace.txt");
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    std::filesystem::remove_all(source);
    const std::string word = source_file(s.source, s.contents);
    if (!s.entry.empty()) {
      source_file("DESCRIPT.ION", s.entry);
    }
    std::filesystem::remove(base);
    ASSERT_TRUE(make_image_with_mtools(base, 1440, s.before));

    Allowed allowed;
    for (const auto& [name, contents] : s.before) {
      allowed.contents[name] = {contents};
    }
    allowed.contents[s.source].insert(s.contents);
    if (allowed.contents[s.source].size() == 1) {
      allowed.maybe_absent.insert(s.source);
    }
    if (!s.entry.empty()) {
      const auto list = allowed.contents.find("DESCRIPT.ION");
      if (list == allowed.contents.end()) {
        allowed.contents["DESCRIPT.ION"] = {s.entry};
        allowed.maybe_absent.insert("DESCRIPT.ION");
      } else {
        list->second.insert(*list->second.begin() + s.entry);
      }
    }

    // A whole run, traced, counts the writes.
    std::filesystem::copy_file(base, image, std::filesystem::copy_options::overwrite_existing);
    ProcessOptions o = options({word, "a:"}, image, "k");
    trace_calls(o, strace, "pwrite64", trace);
    const ProcessResult whole = run_velm(o);
    ASSERT_EQ(whole.exit_code, 0) << whole.output << whole.errors;
    const std::size_t writes = image_writes(file_text(trace));
    ASSERT_GE(writes, 3u) << file_text(trace);
    Files complete(s.before.begin(), s.before.end());
    complete[s.source] = s.contents;
    if (!s.entry.empty()) {
      complete["DESCRIPT.ION"] += s.entry;
    }
    EXPECT_TRUE(image_holds_exactly(image, complete));

    for (std::size_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE("killed before write " + std::to_string(n) + " of " + std::to_string(writes));
      std::filesystem::copy_file(base, image, std::filesystem::copy_options::overwrite_existing);
      trace_calls(o, strace, "pwrite64", "/dev/null",
                  "pwrite64:signal=KILL:when=" + std::to_string(n));
      const ProcessResult killed = run_velm(o);
      ASSERT_TRUE(ended_by(killed, SIGKILL));
      EXPECT_TRUE(reports_only_harmless(image));
      EXPECT_TRUE(holds_what_is_allowed(image, allowed));

      std::filesystem::copy_file(image, repaired,
                                 std::filesystem::copy_options::overwrite_existing);
      const ToolRun repair = run_tool("fsck.fat", {"-a", repaired});
      EXPECT_LE(repair.exit_code, 1) << repair.output << repair.errors;
      const ToolRun after = check_image(repaired);
      EXPECT_EQ(after.exit_code, 0) << after.output << after.errors;
      EXPECT_TRUE(holds_what_is_allowed(repaired, allowed));
    }
  }
}

// The system calls of a run that make its new images: from each fallocate
// to the renameat2 that gives the image its name, each as the name of the
// call and its count among the calls of that name so far.
std::vector<std::pair<std::string, int>> image_making_calls(const std::string& trace) {
  std::vector<std::pair<std::string, int>> calls;
  std::map<std::string, int> seen;
  bool making = false;
  static const std::regex call(R"((?:\d+ +)?(\w+)\(.*)");
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, call)) {
      continue;
    }
    const std::string name = match[1];
    const int count = ++seen[name];
    making = making || name == "fallocate";
    if (making) {
      calls.emplace_back(name, count);
    }
    making = making && name != "renameat2";
  }
  return calls;
}

// Killed before each system call that makes a new image of a series: no
// name of the series ever holds a broken image, and a run on the same series
// afterwards goes on and leaves only images that fsck.fat passes, and no
// temporary file.
TEST_F(CrashSafety, KilledWhileANewImageIsMadeTheSeriesGoesOn) {
  const std::string series = path("series");
  std::filesystem::create_directories(series);
  source_file("A.BIN", patterned_bytes(1'000'000, 1));
  source_file("B.BIN", patterned_bytes(900'000, 2));
  source_file("DESCRIPT.ION", "A.BIN first\r\nB.BIN second\r\n");
  ProcessOptions o = options({"src/A.BIN", "src/B.BIN", "a:"}, "series/d%d.img");
  const std::string traced_calls = "fallocate,pwrite64,fsync,renameat2";
  const std::string trace = path("trace.txt");

  trace_calls(o, strace, traced_calls, trace);
  const ProcessResult whole = run_velm(o);
  ASSERT_EQ(whole.exit_code, 0) << whole.output << whole.errors;
  const std::vector<std::pair<std::string, int>> calls = image_making_calls(file_text(trace));
  // Two images, each allocated, written, flushed and named.
  ASSERT_GE(calls.size(), 8u) << file_text(trace);

  for (const auto& [call, count] : calls) {
    SCOPED_TRACE("killed before " + call + " number " + std::to_string(count));
    std::filesystem::remove_all(series);
    std::filesystem::create_directories(series);
    trace_calls(o, strace, traced_calls, "/dev/null",
                call + ":signal=KILL:when=" + std::to_string(count));
    const ProcessResult killed = run_velm(o);
    ASSERT_TRUE(ended_by(killed, SIGKILL));
    for (const std::string& name : names_in(series)) {
      if (name.front() != '.') {
        const ToolRun fsck = check_image(series + "/" + name);
        EXPECT_EQ(fsck.exit_code, 0) << name << " after the kill:\n" << fsck.output << fsck.errors;
      }
    }

    o.wrapper.clear();
    const ProcessResult again = run_velm(o);
    EXPECT_EQ(again.exit_code, 0) << again.output << again.errors;
    const std::vector<std::string> left = names_in(series);
    ASSERT_FALSE(left.empty());
    for (const std::string& name : left) {
      EXPECT_NE(name.front(), '.') << "a temporary file is left: " << name;
      const ToolRun fsck = check_image(series + "/" + name);
      EXPECT_EQ(fsck.exit_code, 0) << name << " after the run again:\n"
                                   << fsck.output << fsck.errors;
    }
  }
}

}  // namespace
}  // namespace velm::e2e
