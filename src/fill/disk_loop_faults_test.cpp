// What the disk loop does when a file on the disk must not be replaced, a
// source changes, a description list takes no line, or an image's own file
// system fails: against the in-memory machine.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "drives/make_drive.h"
#include "drives/mounted_drive.h"
#include "fill/disk_loop.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"
#include "support/file_rows.h"
#include "support/loop_runs.h"
#include "support/volume_testing.h"

namespace velm {
namespace {

using namespace expected;

constexpr std::uint64_t kb = 1024;
const std::string list = "/mnt/a/DESCRIPT.ION";

// Drive A: is a floppy of 100 clusters of 512 bytes at /mnt/a; the disk in
// it at the first key holds `first_disk`, the one at the second key is empty.
class DiskLoopFaults : public testing::Test, public LoopRun {
 protected:
  void prepare(const std::vector<FileRow>& rows, std::map<std::string, std::string> first_disk,
               std::deque<int> keys = {' ', ' '}) {
    platform.add_floppy('A', "/mnt/a", 512, 100);
    platform.floppies.at("/mnt/a").inserts = {std::move(first_disk), {}};
    take(rows, std::move(keys));
  }
  int run_loop() { return run_mounted('A'); }
  // The first disk, once the second has come in.
  const std::map<std::string, std::string>& first_disk() {
    return platform.floppies.at("/mnt/a").taken_out.at(1);
  }
};

// A file of the name on the disk that its disk marks read-only, hidden or
// system stays: the source waits for the next disk, the others go on.
TEST_F(DiskLoopFaults, FileThatMustNotBeReplaced) {
  prepare({{"/d/A.TXT", 1000, "A.TXT new"}, {"/d/B.TXT", 600, ""}},
          {{"A.TXT", "kept"}, {"DESCRIPT.ION", "A.TXT kept\r\n"}});
  platform.protected_files.insert("/mnt/a/A.TXT");
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.console, start(2) + prompt() + copying("/d/A.TXT") +
                                  cannot_replace("/d/A.TXT") + copying("/d/B.TXT") +
                                  next_disk((100 - 1 - 1 - 2) * 512, 1) + prompt() +
                                  copying("/d/A.TXT") + summary((100 - 2 - 1) * 512, 96 * 512));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nB.TXT\n\nDisk number 2\nA.TXT\n");
  EXPECT_EQ(first_disk().at("A.TXT"), "kept");
  EXPECT_EQ(first_disk().at("DESCRIPT.ION"), "A.TXT kept\r\n");
  EXPECT_EQ(platform.contents("/mnt/a/A.TXT"), std::string(1000, 'x'));
  EXPECT_EQ(platform.contents(list), "A.TXT new\r\n");
}

// A source written to while it is copied, or changed since it was measured:
// that copy fails, nothing of it (its line neither) stays on the disk, and
// the disk goes on taking files.
TEST_F(DiskLoopFaults, SourceThatChanged) {
  struct Case {
    const char* name;
    bool while_copied;
  };
  for (const Case& c :
       {Case{"written while it is copied", true}, Case{"touched since it was measured", false}}) {
    SCOPED_TRACE(c.name);
    log = CopyLog();
    platform = FakePlatform();
    prepare({{"/d/A.TXT", 3000, "A.TXT a"}, {"/d/B.TXT", 600, "B.TXT b"}}, {}, {' '});
    if (c.while_copied) {
      platform.written_while_copied["/d/A.TXT"] = std::string(3000, 'y');
    } else {
      platform.modified_times["/d/A.TXT"] = 1'700'000'000'000'000'000;
    }
    EXPECT_EQ(run_loop(), 1);
    EXPECT_EQ(platform.console, start(2) + prompt() + copying("/d/A.TXT") + changed("/d/A.TXT") +
                                    copying("/d/B.TXT") + summary((100 - 2 - 1) * 512, 0, 1));
    EXPECT_EQ(platform.log(), "\nDisk number 1\nA.TXTWarning: Copy failed.\nB.TXT\n");
    EXPECT_EQ(platform.files_in("/mnt/a"), (std::vector<std::string>{"B.TXT", "DESCRIPT.ION"}));
    EXPECT_EQ(platform.contents(list), "B.TXT b\r\n");
  }
}

// A list that takes no line loses that line only: the file is copied, the
// loss is said, and the run fails.
TEST_F(DiskLoopFaults, ListThatTakesNoLine) {
  struct Case {
    const char* name;
    bool directory;  // else unwritable
    int error;
  };
  for (const Case& c : {Case{"a directory of the list's name", true, EISDIR},
                        Case{"an unwritable list", false, EACCES}}) {
    SCOPED_TRACE(c.name);
    log = CopyLog();
    platform = FakePlatform();
    prepare({{"/d/A.TXT", 1000, "A.TXT a"}}, {}, {' '});
    platform.floppies.at("/mnt/a").inserts.clear();  // the disk in the drive stays
    if (c.directory) {
      platform.add_directory(list);
    } else {
      platform.unappendable.insert(list);
    }
    EXPECT_EQ(run_loop(), 1);
    EXPECT_EQ(platform.console, start(1) + prompt() + copying("/d/A.TXT") +
                                    description_not_written("/d/A.TXT", c.error) +
                                    summary((100 - c.directory - 2) * 512, 0));
    EXPECT_EQ(platform.log(), "\nDisk number 1\nA.TXT\n");
    EXPECT_EQ(platform.contents("/mnt/a/A.TXT"), std::string(1000, 'x'));
  }
}

// The disk's list holds a line for the name: the new line takes its place;
// a copy the disk then refuses gives the list back exactly as it was.
TEST_F(DiskLoopFaults, LineOfANameTheListHolds) {
  const std::string old_list = "A.TXT old\r\nB.TXT b\r\n";
  prepare({{"/d/A.TXT", 3 * 512, "A.TXT new"}, {"/d/C.TXT", 100, "C.TXT c"}},
          {{"DESCRIPT.ION", old_list}, {"OLD.BIN", std::string(95 * 512, 'o')}});
  // A.TXT is measured at 3 units, and its file system says so; it holds 5.
  platform.add_file("/d/A.TXT", std::string(5 * 512, 'a'));
  platform.reported_sizes["/d/A.TXT"] = 3 * 512;
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.console, start(2) + prompt() + copying("/d/A.TXT") +
                                  no_room("/d/A.TXT", ENOSPC) + next_disk(4 * 512, 2) + prompt() +
                                  copying("/d/A.TXT") + copying("/d/C.TXT") +
                                  summary((100 - 5 - 1 - 1) * 512, 4 * 512));
  EXPECT_EQ(first_disk().at("DESCRIPT.ION"), old_list);
  EXPECT_EQ(platform.contents(list), "A.TXT new\r\nC.TXT c\r\n");
}

// A series whose image cannot be made, written or flushed: the not-ready
// line names the image, never "No room", and the copies there count as not
// copied. A file system that fails ends the series; a flush that fails ends
// only its disk, on the last disk as on any other.
TEST(DiskLoopOntoImagesFaults, ImagesThatFail) {
  struct Case {
    const char* name;
    bool blank_first;  // d1.img is there, blank, before the run
    bool no_blocks;    // the file system of the images gives no new blocks
    std::string failing_write;
    std::string failing_sync;
    std::string console;
    std::vector<std::string> images;
    bool first_unchanged;
  };
  // A.BIN leaves 847 clusters of the blank 1440 KB image; B.BIN then needs 1600.
  const std::uint64_t left = (2847 - 1000 * 2) * 512;
  const std::vector<Case> cases = {
      {.name = "no room for the second image",
       .blank_first = true,
       .no_blocks = true,
       .failing_write = "",
       .failing_sync = "",
       .console = start(2) + disk_image(1, "d1.img") + copying("/d/A.BIN") + next_disk(left, 1) +
                  disk_image(2, "d2.img") + not_ready("d2.img", ENOSPC) +
                  summary_after_unloaded(left, 0, 1),
       .images = {"d1.img"},
       .first_unchanged = false},
      {.name = "the first image's writes fail",
       .blank_first = true,
       .no_blocks = true,
       .failing_write = "/work/d1.img",
       .failing_sync = "",
       .console = start(2) + disk_image(1, "d1.img") + copying("/d/A.BIN") +
                  not_ready("d1.img", ENOSPC) + summary(2847 * 512, 0, 2),
       .images = {"d1.img"},
       .first_unchanged = true},
      {.name = "the first of two cannot be flushed",
       .blank_first = false,
       .no_blocks = false,
       .failing_write = "",
       .failing_sync = "/work/d1.img",
       .console = start(2) + disk_image(1, "d1.img") + copying("/d/A.BIN") +
                  not_ready("d1.img", EIO) + next_disk(847 * 512, 1) + disk_image(2, "d2.img") +
                  copying("/d/B.BIN") + summary(1247 * 512, 847 * 512, 1),
       .images = {"d1.img", "d2.img"},
       .first_unchanged = false},
      {.name = "the last cannot be flushed",
       .blank_first = false,
       .no_blocks = false,
       .failing_write = "",
       .failing_sync = "/work/d2.img",
       .console = start(2) + disk_image(1, "d1.img") + copying("/d/A.BIN") +
                  next_disk(847 * 512, 1) + disk_image(2, "d2.img") + copying("/d/B.BIN") +
                  not_ready("d2.img", EIO) + summary(1247 * 512, 847 * 512, 1),
       .images = {"d1.img", "d2.img"},
       .first_unchanged = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run;
    FakePlatform& platform = run.platform;
    platform.add_directory("/work");
    platform.cwd = "/work";
    platform.env["VELM_DRIVE_A"] = "d%d.img";
    const std::vector<std::uint8_t> blank = fat::testing::blank(1440);
    const std::string before(blank.begin(), blank.end());
    if (c.blank_first) {
      platform.add_file("/work/d1.img", before);
    }
    if (c.no_blocks) {
      platform.failing_block_allocations["/work"] = ENOSPC;
    }
    if (!c.failing_write.empty()) {
      platform.failing_writes[c.failing_write] = ENOSPC;
    }
    if (!c.failing_sync.empty()) {
      platform.failing_syncs[c.failing_sync] = EIO;
    }
    run.take({{"/d/A.BIN", 1000 * kb, ""}, {"/d/B.BIN", 800 * kb, ""}}, {});
    Result<std::unique_ptr<Drive>> drive = make_drive(platform, 'A', 1440, false);
    ASSERT_TRUE(drive.ok());

    EXPECT_EQ(run.run_onto(**drive), 1);

    EXPECT_EQ(platform.console, c.console);
    EXPECT_EQ(platform.files_in("/work"), c.images);
    if (c.first_unchanged) {
      EXPECT_EQ(platform.contents("/work/d1.img"), before);
    }
  }
}

}  // namespace
}  // namespace velm
