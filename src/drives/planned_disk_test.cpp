// The planned disk answers as the FAT disk over a blank image of its format:
// each case drives both alike (testing::DiskPair compares every answer after
// every step) to where the rules get narrow, and checks that the case got
// there.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "drives/planned_drive.h"
#include "support/disk_calls.h"
#include "support/disk_pair.h"

namespace velm {
namespace {

using testing::DiskPair;

// One step of a case: a file as the disk loop puts it (its place, its folders, its line when
// it has one, its copy, the line taken back when the copy is refused), or a line alone.
struct Step {
  std::uint32_t folder = 0;
  std::string name;
  std::uint64_t bytes = 0;
  std::string line = {};    // its description line; "" for none
  int repeat = 1;           // the step so many times, "#" in the name the count
  std::string record = {};  // a piece's record in the list of pieces; "" for a whole file
};

struct PairCase {
  const char* name;
  unsigned format_kb = 1440;
  bool labelled = false;
  std::vector<std::pair<std::string, std::uint32_t>> folders = {};  // name, parent
  std::vector<Step> steps = {};
  // What the last change came to.
  DiskOutcome::Kind last = DiskOutcome::done;
  int last_error = 0;
};

std::string numbered(const std::string& text, int n) {
  std::string out = text;
  if (const auto at = out.find('#'); at != std::string::npos) {
    out.replace(at, 1, std::to_string(n));
  }
  return out;
}

TEST(PlannedDisk, AnswersAsTheFatDiskOverABlankImage) {
  const std::vector<PairCase> cases = {
      {.name = "long names of one stem fill the root of a small disk",
       .format_kb = 160,
       .labelled = true,
       .steps = {{.name = "a long file name #.txt", .bytes = 100, .repeat = 40}},
       .last = DiskOutcome::no_room,
       .last_error = ENOSPC},
      {.name = "a folder grows past its clusters, its list too, a refused copy takes its line back",
       .format_kb = 720,
       .folders = {{"src", 0}, {"a folder with a long name", 1}},
       .steps = {{.folder = 2,
                  .name = "file #.c",
                  .bytes = 700,
                  .line = "file #.c source",
                  .repeat = 60},
                 {.folder = 2, .name = "FILE 3.C", .bytes = 5000, .line = "\"file 3.c\" again"},
                 {.folder = 1, .name = "BIG.BIN", .bytes = 800'000, .line = "BIG.BIN too big"},
                 {.folder = 2, .name = "after.txt", .bytes = 3000}}},
      {.name = "a line replaced, its copy refused: the line and the disk come back",
       .format_kb = 160,
       .steps = {{.name = "A.TXT", .bytes = 1000, .line = "A.TXT first"},
                 {.name = "B.TXT", .bytes = 1000, .line = "B.TXT first"},
                 {.name = "A.TXT", .bytes = 200'000, .line = "A.TXT a longer line than the first"},
                 {.name = "C.TXT", .bytes = 1000, .line = "C.TXT after"}}},
      {.name = "names that find one another, or that FAT refuses",
       .folders = {{"Docs", 0}},
       .steps = {{.folder = 1, .name = "readme.txt", .bytes = 10},
                 {.folder = 1, .name = "README.TXT", .bytes = 20},
                 {.folder = 1, .name = "Long Name.Text", .bytes = 30},
                 {.folder = 1, .name = "LONGNA~1.TEX", .bytes = 40},
                 {.folder = 1, .name = "caf\xc3\xa9.txt", .bytes = 50},
                 {.folder = 1, .name = "CAF\xc3\x89.TXT", .bytes = 60},
                 {.folder = 0, .name = "docs", .bytes = 70},
                 {.folder = 1, .name = "a*b", .bytes = 80}},
       .last = DiskOutcome::failed,
       .last_error = EINVAL},
      {.name = "a file where a folder of the path would go",
       .folders = {{"plain", 0}},
       .steps = {{.name = "PLAIN", .bytes = 10}, {.folder = 1, .name = "inside.txt", .bytes = 10}},
       .last = DiskOutcome::failed,
       .last_error = ENOTDIR},
      // 160 KB: clusters 2 to 314. The list lands on cluster 3, the files before and after it
      // leave only the last cluster free, which no FAT entry from 3 up may lead to.
      {.name = "the last cluster is not taken by a list that grows from cluster 3",
       .format_kb = 160,
       .steps = {{.name = "A.BIN", .bytes = 512},
                 {.name = "FILL.BIN", .bytes = 310 * 512, .line = "FILL.BIN all but one"},
                 {.name = "MORE.BIN", .bytes = 0, .line = "MORE.BIN " + std::string(600, 'm')}},
       .last = DiskOutcome::no_room,
       .last_error = ENOSPC},
      // Each piece's record lands in the hidden list of pieces beside it, which grows a
      // cluster now and then; a piece refused takes its record back.
      {.name = "pieces with their records",
       .format_kb = 160,
       .folders = {{"Big", 0}},
       .steps = {{.folder = 1,
                  .name = "data.bin.00#",
                  .bytes = 20'000,
                  .repeat = 7,
                  .record = "data.bin.00# # 0 140000 data.bin"},
                 {.folder = 1,
                  .name = "tail.bin.001",
                  .bytes = 60'000,
                  .record = "tail.bin.001 1 0 90000 tail.bin"},
                 {.folder = 1, .name = "after.txt", .bytes = 100}}},
      {.name = "the last cluster is taken by a file, whose entry leads to it",
       .format_kb = 160,
       .steps = {{.name = "A.BIN", .bytes = 512},
                 {.name = "FILL.BIN", .bytes = 310 * 512, .line = "FILL.BIN all but one"},
                 {.name = "LAST.BIN", .bytes = 100}}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    FolderChart chart{ChartFolder{}};
    for (const auto& [name, parent] : c.folders) {
      chart.push_back({.parent = parent, .name = name, .modified = 0});
    }
    DiskPair disks(c.format_kb, c.labelled, chart);
    DiskOutcome last;
    for (const Step& step : c.steps) {
      for (int n = 1; n <= step.repeat; ++n) {
        const std::string name = numbered(step.name, n);
        ASSERT_EQ(disks.place(step.folder, name), "") << disks.calls();
        ASSERT_EQ(disks.make_folders(), "") << disks.calls();
        last = disks.outcome();
        bool line_put = false;
        if (!step.line.empty()) {
          ASSERT_EQ(disks.put_line(step.folder, numbered(step.line, n)), "") << disks.calls();
          line_put = disks.outcome().ok();
          last = disks.outcome();
        }
        if (disks.outcome().ok()) {
          ASSERT_EQ(disks.copy_in(step.bytes, numbered(step.record, n)), "") << disks.calls();
          last = disks.outcome();
        }
        if (line_put && !disks.outcome().ok()) {
          ASSERT_EQ(disks.take_back_line(), "") << disks.calls();
        }
      }
    }
    EXPECT_EQ(last.kind, c.last);
    EXPECT_EQ(last.error, c.last_error);
  }
}

TEST(PlannedDrive, EachDiskBeginsBlank) {
  PlannedDrive drive(720);
  for (std::int64_t number = 1; number <= 2; ++number) {
    Result<std::unique_ptr<Disk>> disk = load_disk(drive, number);
    ASSERT_TRUE(disk.ok());
    EXPECT_TRUE((*disk)->facts().was_blank);
    EXPECT_TRUE((*disk)->facts().of_run_format);
    EXPECT_EQ((*disk)->room()->free_clusters, 713);
    ASSERT_TRUE(copy_in(**disk, {"/src/a", 100'000}, "A.BIN").ok());
    EXPECT_EQ((*disk)->room()->free_clusters, 713 - 98);
  }
}

}  // namespace
}  // namespace velm
