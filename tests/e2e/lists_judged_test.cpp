// The lists of the disks (--lists) from the built program: for a numbered
// series each list holds the source paths of what its image holds (read
// back by mtools), in the log's order; a dry run's lists are the same plan,
// and tar takes them as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/velm_process.h"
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

}  // namespace
}  // namespace velm::e2e
