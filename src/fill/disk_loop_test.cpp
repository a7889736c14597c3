#include "fill/disk_loop.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "drives/make_drive.h"
#include "drives/mounted_drive.h"
#include "os/keys.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"
#include "support/file_rows.h"
#include "support/loop_runs.h"

namespace velm {
namespace {

using namespace expected;

constexpr std::uint64_t kb = 1024;

class DiskLoop : public testing::Test, public LoopRun {
 protected:
  // Drive A: (or B:) is a floppy at /mnt/a (/mnt/b); the log is open.
  void prepare(const std::vector<FileRow>& rows, std::uint64_t cluster_bytes,
               std::uint64_t clusters, std::deque<int> keys, char drive_letter = 'A') {
    letter = drive_letter;
    mount = drive_letter == 'B' ? "/mnt/b" : "/mnt/a";
    platform.add_floppy(letter, mount, cluster_bytes, clusters);
    take(rows, std::move(keys));
  }
  // The loop over drive A: (or B:) as a mounted drive.
  int run_loop() { return run_mounted(letter); }
  FakeFloppy& floppy() { return platform.floppies.at(mount); }
  // A fresh empty disk at each of the next n key reads.
  void insert_empty_disks(int n) {
    for (int i = 0; i < n; ++i) {
      floppy().inserts.emplace_back();
    }
  }

  char letter = 'A';
  std::string mount;
};

// The log open, absent, or failing: the disk is the same; a log that cannot
// be written is said once, at its first record, and fails the run.
TEST_F(DiskLoop, AllOnOneDisk) {
  struct Case {
    const char* name;
    bool log_open;
    bool log_writes_fail;
    std::string log;
    std::string warning = "";
    int exit_code = 0;
  };
  const std::vector<Case> cases = {
      {"log open", true, false, "\nDisk number 1\nb.txt\na.txt\nc.txt\n"},
      {"no log", false, false, ""},
      {"log writes fail", true, true, "",
       "\nWarning: Cannot write log file:/home/user/velm.log Error:28\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = CopyLog();  // closed before the machine it was opened on goes
    platform = FakePlatform();
    prepare({{"src/a.txt", 1000, ""}, {"/data/b.txt", 3000, ""}, {"src/c.txt", 0, ""}}, 512, 100,
            {' '});
    if (!c.log_open) {
      log = CopyLog();
    }
    platform.log_writes_fail = c.log_writes_fail;

    EXPECT_EQ(run_loop(), c.exit_code);

    // 2 + 6 + 0 clusters stored: 92 free.
    EXPECT_EQ(platform.console, start(3) + prompt() + c.warning + copying("/data/b.txt") +
                                    copying("src/a.txt") + copying("src/c.txt") +
                                    summary(92 * 512, 0));
    EXPECT_EQ(platform.log(), c.log);
    EXPECT_EQ(platform.files_in("/mnt/a"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(platform.contents("/mnt/a/b.txt"), std::string(3000, 'x'));
    EXPECT_EQ(sources.table.waiting, 0);
    EXPECT_TRUE(platform.keys.empty());
  }
}

TEST_F(DiskLoop, ThreeDisksWithTotals) {
  prepare({{"/d/D.DAT", 4 * kb, ""},
           {"/d/E.DAT", 5 * kb, ""},
           {"/d/F.DAT", 6 * kb, ""},
           {"/d/G.DAT", 7 * kb, ""}},
          1024, 10, {' ', ' ', ' '});
  insert_empty_disks(3);

  EXPECT_EQ(run_loop(), 0);

  // Disk 1: G (3 free, nothing fits); disk 2: F and D (0 free); disk 3: E (5 free).
  EXPECT_EQ(platform.console, start(4) + prompt() + copying("/d/G.DAT") + next_disk(3 * kb, 3) +
                                  prompt() + copying("/d/F.DAT") + copying("/d/D.DAT") +
                                  next_disk(0, 1) + prompt() + copying("/d/E.DAT") +
                                  summary(5 * kb, 3 * kb));
  EXPECT_EQ(platform.log(),
            "\nDisk number 1\nG.DAT\n\nDisk number 2\nF.DAT\nD.DAT\n\nDisk number 3\nE.DAT\n");
  // The disk in the drive before the first key, then disks 1 and 2; disk 3 is still in.
  ASSERT_EQ(floppy().taken_out.size(), 3u);
  EXPECT_TRUE(floppy().taken_out[0].empty());
  EXPECT_EQ(floppy().taken_out[1].size(), 1u);
  EXPECT_EQ(floppy().taken_out[1].count("G.DAT"), 1u);
  EXPECT_EQ(floppy().taken_out[2].size(), 2u);
  EXPECT_EQ(platform.files_in("/mnt/a"), std::vector<std::string>{"E.DAT"});
}

TEST_F(DiskLoop, EscAtTheFirstPrompt) {
  prepare({{"/d/A.TXT", 100, ""}}, 512, 2847, {key_escape});
  EXPECT_EQ(run_loop(), 1);
  EXPECT_EQ(platform.console, start(1) + prompt() + stopped);
  EXPECT_EQ(platform.log(), "");
  EXPECT_TRUE(platform.files_in("/mnt/a").empty());
}

TEST_F(DiskLoop, EscAtALaterPrompt) {
  prepare({{"/d/A.DAT", 6 * kb, ""}, {"/d/B.DAT", 6 * kb, ""}}, 1024, 10, {' ', key_escape});
  insert_empty_disks(1);
  EXPECT_EQ(run_loop(), 1);
  EXPECT_EQ(platform.console,
            start(2) + prompt() + copying("/d/A.DAT") + next_disk(4 * kb, 1) + prompt() + stopped);
  EXPECT_EQ(platform.log(), "\nDisk number 1\nA.DAT\n");
  EXPECT_EQ(sources.table.waiting, 1);
}

TEST_F(DiskLoop, NoFileFound) {
  prepare({{"/d/missing.txt", -1, ""}}, 512, 2847, {'x'});
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.console, start(0) + prompt() + summary(2847 * 512, 0));
  EXPECT_EQ(platform.log(), "\nDisk number 1\n");
}

// Two disks and a failed copy: the log of the example, and the failure in the summary.
TEST_F(DiskLoop, CopyFailure) {
  prepare({{"/d/A.TXT", 4 * kb, ""},
           {"/d/BIG.DAT", 3 * kb, "BIG.DAT big data"},
           {"/d/C.TXT", 9 * kb, ""}},
          1024, 10, {' ', ' '});
  // Disk 1 already holds 2 clusters; disk 2 is empty.
  floppy().inserts.push_back({{"OLD.BIN", std::string(2 * kb, 'o')}});
  floppy().inserts.emplace_back();
  platform.failing_copies["/d/BIG.DAT"] = EIO;

  EXPECT_EQ(run_loop(), 1);

  // A.TXT leaves 4 free clusters, exactly what BIG.DAT and its entry need; its
  // line takes one of them and the failed copy none. C.TXT needs 9.
  EXPECT_EQ(platform.console, start(3) + prompt() + copying("/d/A.TXT") + copying("/d/BIG.DAT") +
                                  copy_failed(EIO) + next_disk(3 * kb, 1) + prompt() +
                                  copying("/d/C.TXT") + summary(1 * kb, 3 * kb, 1));
  EXPECT_EQ(platform.log(),
            "\nDisk number 1\nA.TXT\nBIG.DATWarning: Copy failed.\n\nDisk number 2\nC.TXT\n");
  // The line appended before the copy stays on disk 1; BIG.DAT is not there.
  ASSERT_EQ(floppy().taken_out.size(), 2u);
  const auto& disk1 = floppy().taken_out[1];
  EXPECT_EQ(disk1.count("BIG.DAT"), 0u);
  ASSERT_EQ(disk1.count("DESCRIPT.ION"), 1u);
  EXPECT_EQ(disk1.at("DESCRIPT.ION"), "BIG.DAT big data\r\n");
}

// A file that grew after it was measured is not the file the plan counted:
// its copy fails, though it would no longer fit anyway.
TEST_F(DiskLoop, CopyFailingWithDiskFull) {
  prepare({{"/d/A.TXT", 2 * kb, ""}}, 1024, 10, {' '});
  platform.add_file("/d/A.TXT", std::string(11 * kb, 'x'));
  EXPECT_EQ(run_loop(), 1);
  EXPECT_EQ(platform.console, start(1) + prompt() + copying("/d/A.TXT") + changed("/d/A.TXT") +
                                  summary(10 * kb, 0, 1));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nA.TXTWarning: Copy failed.\n");
}

TEST_F(DiskLoop, FileTooLargeForAnyDisk) {
  struct Case {
    const char* name;
    std::deque<int> keys;
    std::string end;
  };
  const std::vector<Case> cases = {
      {"stopped by ESC", {' ', ' ', key_escape}, stopped},
      {"stopped by the end of input", {' ', ' '}, no_key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = CopyLog();  // closed before the machine it was opened on goes
    platform = FakePlatform();
    prepare({{"/d/HUGE.BIN", 20 * kb, ""}}, 1024, 10, c.keys);
    EXPECT_EQ(run_loop(), 1);
    EXPECT_EQ(platform.console, start(1) + prompt() + next_disk(10 * kb, 1) + prompt() +
                                    next_disk(10 * kb, 1) + prompt() + c.end);
    EXPECT_EQ(platform.log(), "\nDisk number 1\n\nDisk number 2\n");
  }
}

TEST_F(DiskLoop, DriveNotReadyOnceThenReady) {
  prepare({{"/d/A.TXT", 1000, ""}}, 512, 100, {' ', ' '});
  platform.allocation_errors = {EIO};
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.console, start(1) + prompt() + not_ready("/mnt/a", EIO) + prompt() +
                                  copying("/d/A.TXT") + summary(98 * 512, 0));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nA.TXT\n");
}

// Asked again for disk 2: the lines of disk 1 are not repeated, nothing is counted twice.
TEST_F(DiskLoop, DriveNotReadyAtASecondDisk) {
  prepare({{"/d/A.DAT", 6 * kb, ""}, {"/d/B.DAT", 6 * kb, ""}}, 1024, 10, {' ', ' ', ' '});
  insert_empty_disks(3);
  platform.allocation_errors = {0, 0, EIO};
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.console, start(2) + prompt() + copying("/d/A.DAT") + next_disk(4 * kb, 1) +
                                  prompt() + not_ready("/mnt/a", EIO) + prompt() +
                                  copying("/d/B.DAT") + summary(4 * kb, 4 * kb));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nA.DAT\n\nDisk number 2\nB.DAT\n");
}

TEST_F(DiskLoop, DriveMappingToNothing) {
  prepare({{"/d/A.TXT", 1000, ""}}, 512, 100, {' ', ' '});
  platform.env["VELM_DRIVE_A"] = "/mnt/none";
  EXPECT_EQ(run_loop(), 1);
  EXPECT_EQ(platform.console, start(1) + prompt() + not_ready("/mnt/none", ENOENT) + prompt() +
                                  not_ready("/mnt/none", ENOENT) + prompt() + no_key);
  EXPECT_EQ(platform.log(), "");
}

// The disk is finished with the free clusters of the query before the copy.
TEST_F(DiskLoop, QueryFailingAfterACopy) {
  prepare({{"/d/X.DAT", 6 * kb, ""}, {"/d/Y.DAT", 2 * kb, ""}}, 1024, 10, {' ', ' '});
  platform.allocation_errors = {0, EIO};
  EXPECT_EQ(run_loop(), 0);
  // The same disk stays in the drive: X.DAT leaves 4 clusters, Y.DAT 2 of them.
  EXPECT_EQ(platform.console, start(2) + prompt() + copying("/d/X.DAT") + not_ready("/mnt/a", EIO) +
                                  next_disk(10 * kb, 1) + prompt() + copying("/d/Y.DAT") +
                                  summary(2 * kb, 10 * kb));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nX.DAT\n\nDisk number 2\nY.DAT\n");
}

// A function key continues; the next prompt waits for a key of its own.
TEST_F(DiskLoop, FunctionKeyAtAPrompt) {
  struct Case {
    const char* name;
    std::deque<int> keys;
    int exit_code;
    std::string end;
  };
  const std::vector<Case> cases = {
      {"a second key", {key_special, ' '}, 0, copying("/d/B.DAT") + summary(4 * kb, 4 * kb)},
      {"no second key", {key_special}, 1, no_key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = CopyLog();  // closed before the machine it was opened on goes
    platform = FakePlatform();
    prepare({{"/d/A.DAT", 6 * kb, ""}, {"/d/B.DAT", 6 * kb, ""}}, 1024, 10, c.keys);
    insert_empty_disks(2);
    EXPECT_EQ(run_loop(), c.exit_code);
    EXPECT_EQ(platform.console,
              start(2) + prompt() + copying("/d/A.DAT") + next_disk(4 * kb, 1) + prompt() + c.end);
  }
}

// A disk's list is read once while the disk is in the drive: every line goes
// in from what velm holds of it, lines of names it holds in their place.
TEST_F(DiskLoop, TheDiskListIsReadOnce) {
  std::vector<FileRow> rows;
  std::string expected = "F00.TXT new 0\r\nKEEP.TXT kept\r\n";
  for (int i = 0; i < 30; ++i) {
    const std::string name = (i < 10 ? "F0" : "F") + std::to_string(i) + ".TXT";
    rows.push_back({"/src/" + name, (30 - i) * 512, name + " new " + std::to_string(i)});
    if (i > 0) {
      expected += name + " new " + std::to_string(i) + "\r\n";
    }
  }
  prepare(rows, 512, 2847, {' '});
  platform.add_file("/mnt/a/DESCRIPT.ION", "F00.TXT old\r\nKEEP.TXT kept\r\n");
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION"), expected);
  EXPECT_EQ(platform.whole_reads["/mnt/a/DESCRIPT.ION"], 1);
}

// C:\SRC\MAIN.C of 3,000 bytes with a 20-character entry, onto B: with
// 512-byte clusters: charged 6 + 1 clusters.
TEST_F(DiskLoop, TheRoadOfOneFile) {
  const std::string entry = "MAIN.C  main program";
  ASSERT_EQ(entry.size(), 20u);
  struct Case {
    const char* name;
    std::uint64_t clusters;
    bool copied;
  };
  for (const Case& c : {Case{"7 free clusters", 7, true}, Case{"6 free clusters", 6, false}}) {
    SCOPED_TRACE(c.name);
    log = CopyLog();  // closed before the machine it was opened on goes
    platform = FakePlatform();
    prepare({{"/src/MAIN.C", 3000, entry}}, 512, c.clusters, {' '}, 'B');
    EXPECT_EQ(sources.table.descriptions[0].description_length, 21);

    EXPECT_EQ(run_loop(), 1 - int{c.copied});

    if (c.copied) {
      // The file's 6 clusters and the list's 1 fill the disk.
      EXPECT_EQ(platform.console,
                start(1) + prompt('B') + copying("/src/MAIN.C", 'B') + summary(0, 0));
      EXPECT_EQ(platform.contents("/mnt/b/DESCRIPT.ION"), entry + "\r\n");
      EXPECT_EQ(platform.contents("/mnt/b/MAIN.C"), std::string(3000, 'x'));
      EXPECT_EQ(platform.log(), "\nDisk number 1\nMAIN.C\n");
    } else {
      EXPECT_EQ(platform.console,
                start(1) + prompt('B') + next_disk(6 * 512, 1) + prompt('B') + no_key);
      EXPECT_TRUE(platform.files_in("/mnt/b").empty());
    }
  }
}

// Two different files of one name (as the disk compares names) never share a
// disk, where the later would replace the earlier: the later waits for the
// next disk, and each disk's list describes the file it holds.
TEST_F(DiskLoop, TwoFilesOfTheSameNameGoOntoTwoDisks) {
  prepare({{"/one/README.TXT", 2000, "README.TXT first"},
           {"/two/readme.txt", 1000, "readme.txt second"},
           {"/one/OTHER.TXT", 100, ""}},
          512, 100, {' ', ' '});
  insert_empty_disks(2);
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.console, start(3) + prompt() + copying("/one/README.TXT") +
                                  copying("/one/OTHER.TXT") + next_disk(94 * 512, 1) + prompt() +
                                  copying("/two/readme.txt") + summary(97 * 512, 94 * 512));
  EXPECT_EQ(platform.log(),
            "\nDisk number 1\nREADME.TXT\nOTHER.TXT\n\nDisk number 2\nreadme.txt\n");
  EXPECT_EQ(floppy().taken_out[1].at("README.TXT"), std::string(2000, 'x'));
  EXPECT_EQ(floppy().taken_out[1].at("DESCRIPT.ION"), "README.TXT first\r\n");
  EXPECT_EQ(platform.contents("/mnt/a/readme.txt"), std::string(1000, 'x'));
  EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION"), "readme.txt second\r\n");
}

// The same file named twice is copied twice, onto one disk; its line is
// put in the place of its own line.
TEST_F(DiskLoop, TheSameFileNamedTwice) {
  prepare({{"/one/README.TXT", 2000, "README.TXT first"},
           {"/one/README.TXT", 2000, "README.TXT first"}},
          512, 100, {' '});
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.console, start(2) + prompt() + copying("/one/README.TXT") +
                                  copying("/one/README.TXT") + summary(95 * 512, 0));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nREADME.TXT\nREADME.TXT\n");
  EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION"), "README.TXT first\r\n");
}

// The target name comes from the full name; when it cannot be formed the
// copy fails and the log names the path word's own file name.
TEST_F(DiskLoop, FullNameThatCannotBeFormed) {
  prepare({{"/d/ok.txt", 100, ""}, {"sub/rel.txt", 50, ""}}, 512, 100, {' '});
  platform.cwd = "";
  EXPECT_EQ(run_loop(), 1);
  EXPECT_EQ(platform.console, start(2) + prompt() + copying("/d/ok.txt") + copying("sub/rel.txt") +
                                  copy_failed(ENOENT) + summary(99 * 512, 0, 1));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nok.txt\nrel.txtWarning: Copy failed.\n");
  EXPECT_EQ(platform.files_in("/mnt/a"), std::vector<std::string>{"ok.txt"});
}

// Each placed file's entry goes onto its disk's list in the order of placing.
TEST_F(DiskLoop, EntriesFollowThePlacing) {
  prepare({{"/d/A.C", 3 * 512, "A one"}, {"/d/B.C", 5 * 512, ""}, {"/d/C.C", 4 * 512, "C three"}},
          512, 100, {' '});
  EXPECT_EQ(run_loop(), 0);
  // B (5, need 5); then C (4 + 1) over A (3 + 1); then A (3 + 1).
  EXPECT_EQ(platform.console, start(3) + prompt() + copying("/d/B.C") + copying("/d/C.C") +
                                  copying("/d/A.C") + summary((100 - 12 - 1) * 512, 0));
  EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION"), "C three\r\nA one\r\n");
}

// An append that fails loses that entry only: the file is copied, the loss
// is said and fails the run, and the entry's bytes still count against the
// next file on the disk.
TEST_F(DiskLoop, FailedAppendStillCounts) {
  const std::string entry = "E" + std::string(598, 'e');  // 600 bytes: 2 units
  prepare({{"/d/X.C", 5 * 512, entry}, {"/d/Y.C", 5 * 512, entry}}, 512, 12, {' ', ' '});
  insert_empty_disks(2);
  platform.unappendable.insert("/mnt/a/DESCRIPT.ION");
  EXPECT_EQ(run_loop(), 1);
  // Y first (the later of equal needs); then X needs 5 + 3 units for the
  // 1200 bytes counted, one more than the 7 left.
  EXPECT_EQ(platform.console,
            start(2) + prompt() + copying("/d/Y.C") + description_not_written("/d/Y.C", EACCES) +
                next_disk(7 * 512, 1) + prompt() + copying("/d/X.C") +
                description_not_written("/d/X.C", EACCES) + summary(7 * 512, 7 * 512));
  EXPECT_EQ(platform.log(), "\nDisk number 1\nY.C\n\nDisk number 2\nX.C\n");
  EXPECT_FALSE(platform.contents("/mnt/a/DESCRIPT.ION"));
}

// A copy the disk refuses for want of room does not use the file up: its
// entry is taken back, nothing is logged, and it waits for the next disk.
TEST_F(DiskLoop, RefusedCopyWaitsForTheNextDisk) {
  prepare({{"/d/X.DAT", 3 * kb, "X.DAT x"}, {"/d/Y.DAT", 1 * kb, ""}}, 1024, 10, {' ', ' ', ' '});
  // Its file system says it holds what was measured; it holds more.
  platform.add_file("/d/X.DAT", std::string(8 * kb, 'x'));
  platform.reported_sizes["/d/X.DAT"] = 3 * kb;
  floppy().inserts.push_back({{"OLD.BIN", std::string(2 * kb, 'o')}});
  insert_empty_disks(2);

  EXPECT_EQ(run_loop(), 0);

  // Disk 1: 8 free; X needs 3 + 1 but its 8 KB do not fit beside its list.
  // Disk 2: X and its list take 9 of 10; Y then needs 1 + 1. Disk 3: Y.
  EXPECT_EQ(platform.console, start(2) + prompt() + copying("/d/X.DAT") +
                                  no_room("/d/X.DAT", ENOSPC) + next_disk(8 * kb, 2) + prompt() +
                                  copying("/d/X.DAT") + next_disk(1 * kb, 1) + prompt() +
                                  copying("/d/Y.DAT") + summary(9 * kb, 9 * kb));
  EXPECT_EQ(platform.log(), "\nDisk number 1\n\nDisk number 2\nX.DAT\n\nDisk number 3\nY.DAT\n");
  ASSERT_EQ(floppy().taken_out.size(), 3u);
  EXPECT_EQ(floppy().taken_out[1],
            (std::map<std::string, std::string>{{"OLD.BIN", std::string(2 * kb, 'o')}}));
  EXPECT_EQ(floppy().taken_out[2].at("DESCRIPT.ION"), "X.DAT x\r\n");
}

// The same for a disk that cannot be written at all, and for an entry that
// does not fit: the CR LF after it is one byte more than the rule counts.
TEST_F(DiskLoop, RefusalsOfADiskWithFiles) {
  struct Case {
    const char* name;
    std::vector<FileRow> rows;
    std::uint64_t clusters;
    int copy_error;
    int error;
  };
  const std::string entry = "E.TXT" + std::string(506, 'e');  // 511 characters: 1 unit
  const std::vector<Case> cases = {
      {"write-protected", {{"/d/A.TXT", 100, ""}}, 100, EROFS, EROFS},
      {"an entry one byte too long", {{"/d/E.TXT", 0, entry}}, 3, 0, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = CopyLog();
    platform = FakePlatform();
    prepare(c.rows, 512, c.clusters, {' ', ' '});
    const std::string& source = c.rows[0].path;
    // Disk 1 holds a file and leaves one cluster; disk 2 is blank.
    floppy().inserts.push_back({{"OLD.BIN", std::string((c.clusters - 1) * 512, 'o')}});
    insert_empty_disks(1);
    platform.next_copy_error = c.copy_error;

    EXPECT_EQ(run_loop(), 0);

    EXPECT_EQ(platform.console, start(1) + prompt() + copying(source) + no_room(source, c.error) +
                                    next_disk(512, 1) + prompt() + copying(source) +
                                    summary(platform.free_clusters("/mnt/a") * 512, 512));
    EXPECT_EQ(platform.log(),
              "\nDisk number 1\n\nDisk number 2\n" + source.substr(source.rfind('/') + 1) + "\n");
    EXPECT_EQ(floppy().taken_out[1].count("DESCRIPT.ION"), 0u);
  }
}

// A path word that is not normalised lands under the name of its full name.
TEST_F(DiskLoop, TargetNameFromTheFullName) {
  prepare({{"src/../lib/x.h", 10, ""}}, 512, 100, {' '});
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(platform.files_in("/mnt/a"), std::vector<std::string>{"x.h"});
  EXPECT_EQ(platform.log(), "\nDisk number 1\nx.h\n");
}

}  // namespace
}  // namespace velm
