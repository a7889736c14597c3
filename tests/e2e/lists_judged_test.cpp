// The lists of the disks (--lists) from the built program: for a numbered
// series each list holds the source paths of what its image holds (read
// back by mtools), in the log's order; a dry run's lists are the same plan,
// and tar takes them as they are.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/traced_run.h"
#include "support/judges.h"

namespace velm::e2e {
namespace {

using fat::testing::run_tool;
using fat::testing::ToolRun;

std::string two_digits(std::size_t number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

class Lists : public ImageRun {
 protected:
  void SetUp() override {
    ImageRun::SetUp();
    if (IsSkipped()) {
      return;
    }
    const std::vector<std::pair<std::string, std::size_t>> sizes = {
        {"A.BIN", 900'000}, {"B.BIN", 700'000},       {"C.BIN", 500'000},
        {"D.TXT", 100},     {"Long name.txt", 3'000}, {"E.BIN", 300'000}};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      contents[sizes[i].first] = patterned_bytes(sizes[i].second, static_cast<unsigned>(i));
      source_file(sizes[i].first, contents[sizes[i].first]);
    }
  }

  // The log's disks with every name as its source path, each path ended by `end`: the lists
  // the run must have written, by disk number; a disk that took nothing has none.
  static std::map<std::size_t, std::string> lists_of_log(const std::string& log, char end) {
    std::map<std::size_t, std::string> lists;
    const std::vector<std::vector<std::string>> disks = disks_in_log(log);
    for (std::size_t disk = 0; disk < disks.size(); ++disk) {
      for (const std::string& name : disks[disk]) {
        lists[disk + 1] += "src/" + name + end;
      }
    }
    return lists;
  }

  // The lists named prefixNN.txt in the scratch directory, by number.
  std::map<std::size_t, std::string> lists_left(const std::string& prefix) const {
    std::map<std::size_t, std::string> lists;
    for (std::size_t disk = 1; disk < 100; ++disk) {
      const std::string list = path(prefix + two_digits(disk) + ".txt");
      if (exists(list)) {
        lists[disk] = file_text(list);
      }
    }
    return lists;
  }

  Files contents;  // name -> contents of the sources
};

TEST_F(Lists, SeriesListsHoldWhatItsImagesHold) {
  const ProcessResult series =
      run_velm(options({"--lists=series%02d.txt", "-log:copy.log", "src/*", "a:"}, "disk%02d.img"));
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  const std::map<std::size_t, std::string> lists = lists_left("series");
  EXPECT_EQ(lists, lists_of_log(log(), '\n'));
  ASSERT_GE(lists.size(), 2u);
  for (const auto& [disk, list] : lists) {
    Files held;
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t end = list.find('\n', at);
      const std::string name = list.substr(at + 4, end - at - 4);  // after "src/"
      held[name] = contents.at(name);
      at = end + 1;
    }
    EXPECT_TRUE(image_holds_exactly(path("disk" + two_digits(disk) + ".img"), held));
  }

  // The plan of the same files is the same lists, and tar archives them as listed.
  for (const bool null : {false, true}) {
    SCOPED_TRACE(null ? "--null" : "lines");
    std::vector<std::string> words = {"--dry-run", "--lists=plan%02d.txt", "-log:plan.log", "src/*",
                                      "a:"};
    if (null) {
      words.insert(words.begin(), "--null");
    }
    const ProcessResult plan = run_velm(options(words, "disk%02d.img"));
    ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
    const char end = null ? '\0' : '\n';
    EXPECT_EQ(lists_left("plan"), lists_of_log(file_text(path("plan.log")), end));
    std::map<std::size_t, std::string> as_lines = lists_left("plan");
    for (auto& [disk, list] : as_lines) {
      std::replace(list.begin(), list.end(), end, '\n');
    }
    EXPECT_EQ(as_lines, lists);
    std::vector<std::string> tar = {"-C", scratch.path(), "-cf", path("part01.tar")};
    if (null) {
      tar.push_back("--null");
    }
    tar.insert(tar.end(), {"-T", path("plan01.txt")});
    const ToolRun archived = run_tool("tar", tar);
    ASSERT_EQ(archived.exit_code, 0) << archived.errors;
    const ToolRun listed = run_tool("tar", {"-tf", path("part01.tar")});
    EXPECT_EQ(listed.output, lists.at(1));
  }
}

// A disk that takes nothing (an image that is full) gets no list; the next
// ones do.
TEST_F(Lists, DiskThatTakesNothingHasNone) {
  ASSERT_TRUE(make_image_with_mtools(path("disk01.img"), 1440,
                                     {{"FULL.BIN", patterned_bytes(1457664, 9)}}));
  const ProcessResult run =
      run_velm(options({"--lists=series%02d.txt", "-log:copy.log", "src/*", "a:"}, "disk%02d.img"));
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_EQ(disks_in_log(log()).at(0), std::vector<std::string>{});
  const std::map<std::size_t, std::string> lists = lists_left("series");
  EXPECT_EQ(lists, lists_of_log(log(), '\n'));
  EXPECT_EQ(lists.count(1), 0u);
  EXPECT_EQ(lists.count(2), 1u);
}

// A pattern that gives an image's name is refused before anything is made.
TEST_F(Lists, PatternOfTheImagesIsRefused) {
  const ProcessResult run =
      run_velm(options({"--lists=disk%02d.img", "-log:copy.log", "src/*", "a:"}, "disk%02d.img"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "velm: list file disk01.img is an image of this run\n");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"src"});
}

// A pattern that gives two disks one file (by a parent, or through two
// links to one folder) is refused before anything is made: the later list
// would replace the earlier in silence.
TEST_F(Lists, OneFileForTwoDisksIsRefused) {
  for (const char* folder : {"d1", "d2", "shared"}) {
    std::filesystem::create_directory(path(folder));
  }
  ASSERT_EQ(symlink("shared", path("e1").c_str()), 0);
  ASSERT_EQ(symlink(path("shared").c_str(), path("e2").c_str()), 0);
  struct Case {
    const char* pattern;
    std::string refused;
  };
  for (const Case& c :
       {Case{"d%d/../same.txt", "d2/../same.txt"}, Case{"e%d/list.txt", "e2/list.txt"}}) {
    SCOPED_TRACE(c.pattern);
    const ProcessResult run = run_velm(options(
        {std::string("--lists=") + c.pattern, "-log:copy.log", "src/*", "a:"}, "disk%02d.img"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.errors, "velm: list file " + c.refused + " is also the list of disk 1\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(names_in(scratch.path()),
              (std::vector<std::string>{"d1", "d2", "e1", "e2", "shared", "src"}));
    EXPECT_TRUE(names_in(path("shared")).empty());
  }
}

// A list that cannot be written is told once; the images are filled all the
// same, and the run fails.
TEST_F(Lists, ListThatCannotBeWritten) {
  const ProcessResult run = run_velm(
      options({"--lists=missing/part%d.txt", "-log:copy.log", "src/*", "a:"}, "disk%02d.img"));
  EXPECT_EQ(run.exit_code, 1);
  const std::string warning = "\nWarning: Cannot write list file:missing/part1.txt Error:2\n";
  EXPECT_EQ(occurrences(run.output, "Cannot write list file"), 1u) << run.output;
  EXPECT_NE(run.output.find(warning), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nAll files copied.\n"), std::string::npos) << run.output;
  EXPECT_GE(disks_in_log(log()).size(), 2u);
  EXPECT_TRUE(exists(path("disk02.img")));
}

// Killed (SIGKILL) before a list's rename, a run leaves its hidden
// temporary beside the list; the next run that writes a list there removes
// it, and its own lists are whole. On a tree series with descriptions.
TEST_F(Lists, KilledBeforeAListIsRenamedTheNextRunRemovesItsTemporary) {
  std::string why_not;
  const std::string strace = usable_strace(why_not);
  if (strace.empty()) {
    GTEST_SKIP() << why_not;
  }
  std::filesystem::create_directories(path("src/tree/sub"));
  source_file("tree/DESCRIPT.ION", "one.bin the first\r\nsub the folder\r\n");
  source_file("tree/sub/DESCRIPT.ION", "two.bin the second\r\n");
  source_file("tree/one.bin", patterned_bytes(120'000, 11));
  source_file("tree/sub/two.bin", patterned_bytes(100'000, 12));
  source_file("tree/sub/three.bin", patterned_bytes(90'000, 13));
  std::filesystem::create_directories(path("lists"));
  const std::vector<std::string> words = {
      "-r", "--format=160", "--lists=lists/l%02d.txt", "-log:copy.log", "src/tree", "a:"};
  for (int renamed = 1; renamed <= 3; ++renamed) {
    SCOPED_TRACE("killed before the rename of list " + std::to_string(renamed));
    for (const char* folder : {"lists", "series", "again"}) {
      std::filesystem::remove_all(path(folder));
      std::filesystem::create_directories(path(folder));
    }
    ProcessOptions killed = options(words, "series/d%02d.img");
    trace_calls(killed, strace, "rename", "/dev/null",
                "rename:signal=KILL:when=" + std::to_string(renamed));
    const ProcessResult ended = run_velm(killed);
    ASSERT_TRUE(ended_by(ended, SIGKILL));
    // The lists renamed before, and the temporary of the one that was not.
    const std::vector<std::string> left = names_in(path("lists"));
    ASSERT_EQ(left.size(), static_cast<std::size_t>(renamed));
    EXPECT_EQ(left.front().substr(0, 6), ".velm-") << left.front();
    for (const std::string& image : names_in(path("series"))) {
      EXPECT_EQ(fat::testing::check_image(path("series/" + image)).exit_code, 0) << image;
    }

    std::filesystem::remove(path("copy.log"));
    const ProcessResult again = run_velm(options(words, "again/d%02d.img"));
    ASSERT_EQ(again.exit_code, 0) << again.output << again.errors;
    const std::vector<std::vector<std::string>> disks = disks_in_log(log());
    ASSERT_GE(disks.size(), 3u);
    std::vector<std::string> expected;
    for (std::size_t disk = 1; disk <= disks.size(); ++disk) {
      expected.push_back("l" + two_digits(disk) + ".txt");
      std::string list;
      for (const std::string& name : disks[disk - 1]) {
        list += "src/" + name + "\n";
      }
      EXPECT_EQ(file_text(path("lists/" + expected.back())), list);
    }
    EXPECT_EQ(names_in(path("lists")), expected);
  }
}

}  // namespace
}  // namespace velm::e2e
