// The options: help and version, errors found before anything is printed
// or opened, the dry run and file lists.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace expected;

// Sizes below are in bytes; on the planned 720 disk one cluster is also 1024 bytes, so a file of
// 400 * kb takes 400 clusters there.
constexpr std::uint64_t kb = 1024;

TEST(RunOptions, HelpAndVersion) {
  const std::string help_start = "velm fills floppy disks with files";
  const std::string version_start = "velm 1.21\n";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string starts;  // what standard output begins with
  };
  const std::vector<Case> cases = {
      {"--help", {"velm", "--help"}, help_start},
      {"-h", {"velm", "-h", "x.c", "a:"}, help_start},
      {"-h among letters", {"velm", "-rh"}, help_start},
      {"--help after another option", {"velm", "--format=720", "--help"}, help_start},
      {"--version", {"velm", "--version"}, version_start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    EXPECT_EQ(run(c.words, fake), 0);
    EXPECT_EQ(fake.console.substr(0, c.starts.size()), c.starts);
    EXPECT_EQ(fake.errors, "");
  }
  FakePlatform fake;
  ASSERT_EQ(run({"velm", "--version"}, fake), 0);
  for (const std::string part : {"MIT License", "LICENSE", "man velm"}) {
    EXPECT_NE(fake.console.find(part), std::string::npos) << part;
  }
  fake.console.clear();
  ASSERT_EQ(run({"velm", "--help"}, fake), 0);
  for (const std::string part :
       {"--format=KB", "--dry-run", "--files-from=FILE", "--lists=PATTERN", "--null", "-n, ",
        "-q, --quiet", "--format 720", "-rnq", "VELM_DRIVE_A", "disk%02d.img", "block device"}) {
    EXPECT_NE(fake.console.find(part), std::string::npos) << part;
  }
  // Linux examples first: a series, a dry run of a tree, --split; the usage line below them.
  const std::size_t examples = fake.console.find("\nExamples:\n");
  const std::size_t usage_line = fake.console.find(
      "\nUsage:\n/usr/bin/velm [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n");
  ASSERT_NE(examples, std::string::npos);
  ASSERT_NE(usage_line, std::string::npos);
  EXPECT_LT(examples, usage_line);
  for (const std::string example :
       {"VELM_DRIVE_A='disk%02d.img' velm -r ", "velm -n -r ", " --split "}) {
    const std::size_t at = fake.console.find(example);
    EXPECT_GT(at, examples) << example;
    EXPECT_LT(at, usage_line) << example;
  }
}

// Found before the banner and before the log is created or opened.
TEST(RunOptions, ErrorsComeFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unknown option",
       {"velm", "--frobnicate", "-log:x.log", "a.c"},
       "velm: unknown option '--frobnicate' (see velm --help)\n"},
      {"no abbreviations", {"velm", "--vers"}, "velm: unknown option '--vers' (see velm --help)\n"},
      {"unknown format",
       {"velm", "--format=1000", "-log:x.log", "a.c"},
       "velm: unknown format '1000' (160, 180, 320, 360, 720, 1200, 1440 or 2880)\n"},
      {"format without a number",
       {"velm", "--format=", "a.c"},
       "velm: unknown format '' (160, 180, 320, 360, 720, 1200, 1440 or 2880)\n"},
      {"format with trailing text",
       {"velm", "--format=720k", "a.c"},
       "velm: unknown format '720k' (160, 180, 320, 360, 720, 1200, 1440 or 2880)\n"},
      {"--together without -r",
       {"velm", "-n", "--together", "-log:x.log", "a.c"},
       "velm: --together needs -r\n"},
      {"--together onto disks the user inserts",
       {"velm", "-r", "--together", "-log:x.log", "a.c", "a:"},
       "velm: --together needs --dry-run or a numbered image series\n"},
      {"--split onto disks the user inserts",
       {"velm", "--split", "-log:x.log", "a.c", "a:"},
       "velm: --split needs --dry-run or a numbered image series\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/home/user/x.log", "an old log");
    EXPECT_EQ(run(c.words, fake), 1);
    EXPECT_EQ(fake.console, "");
    EXPECT_EQ(fake.errors, c.error);
    EXPECT_EQ(fake.log_path, "");
    EXPECT_EQ(fake.contents("/home/user/x.log"), "an old log");
  }
}

TEST(RunOptions, WordsThatAreNotOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string console_start;
  };
  const std::vector<Case> cases = {
      {"options only: the usage text", {"velm", "--format=720"}, usage("/usr/bin/velm")},
      {"-- only", {"velm", "--"}, usage("/usr/bin/velm")},
      {"after --, a word with dashes is a path word",
       {"velm", "--", "--help", "a:"},
       banner + analyzing + "Warning: --help not found.\n" + start(0)},
      {"after a path word, words that are none of velm's options and name files are path words",
       {"velm", "x.c", "--helpful", "-v", "-log:x", "a:"},
       banner + analyzing + start(4)},
      {"after --, an option word among the path words is a path word",
       {"velm", "--", "x.c", "--dry-run", "a:"},
       banner + analyzing + "Warning: --dry-run not found.\n" + start(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    for (const char* file : {"x.c", "--helpful", "-v", "-log:x"}) {
      fake.add_file(file, "a file");
    }
    fake.add_directory("/mnt/a");
    fake.env["VELM_DRIVE_A"] = "/mnt/a";
    run(c.words, fake);
    EXPECT_EQ(fake.console.substr(0, c.console_start.size()), c.console_start);
    EXPECT_EQ(fake.errors, "");
  }
}

// One of velm's own option words among the path words is a usage error,
// found before anything is printed or opened.
TEST(RunOptions, OptionAfterAPathWord) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string word;  // the one reported
  };
  // The log option ends the options just as a path word does: --dry-run right after -log:x.log is
  // refused although no file has been named yet. An option in its proper place is not reported, so
  // {--dry-run, a.c, --version} names --version, and of two misplaced options the earlier one is
  // named.
  const std::vector<Case> cases = {
      {"--dry-run", {"velm", "-log:x.log", "a.c", "--dry-run", "a:"}, "--dry-run"},
      {"--format=...", {"velm", "a.c", "--format=720", "a:"}, "--format=720"},
      {"--files-from=...", {"velm", "a.c", "--files-from=list.txt", "a:"}, "--files-from=list.txt"},
      {"--null", {"velm", "a.c", "--null"}, "--null"},
      {"-h", {"velm", "a.c", "-h", "b:"}, "-h"},
      {"--help", {"velm", "a.c", "b.c", "--help", "a:"}, "--help"},
      {"--version", {"velm", "--dry-run", "a.c", "--version", "a:"}, "--version"},
      {"right after the log option", {"velm", "-log:x.log", "--dry-run", "a.c", "a:"}, "--dry-run"},
      {"the first of two", {"velm", "a.c", "--null", "--dry-run", "a:"}, "--null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("a.c", "a");
    fake.add_file("/home/user/x.log", "an old log");
    fake.add_directory("/mnt/a");
    fake.env["VELM_DRIVE_A"] = "/mnt/a";
    // With a key waiting, a source file present and the drive mapped, a run that went on past the
    // error could really copy a.c. The empty /mnt/a at the end is therefore a meaningful check.
    fake.keys = {' '};
    EXPECT_EQ(run(c.words, fake), 1);
    EXPECT_EQ(fake.console, "");
    EXPECT_EQ(fake.errors, "velm: option '" + c.word + "' must come before the path words\n");
    EXPECT_EQ(fake.log_path, "");
    EXPECT_EQ(fake.contents("/home/user/x.log"), "an old log");
    EXPECT_TRUE(fake.files_in("/mnt/a").empty());
  }
}

// A name that velm's own pattern expansion produced is a path word, even one
// that looks like an option, the log option or a drive word.
TEST(RunOptions, ExpandedNamesAreAlwaysPathWords) {
  // The pattern yields four names, and one of them equals the typed drive word. The typed b: at
  // the end still selects the drive, while the expanded b: is copied as a file, hence start(4) and
  // four files in the target directory.
  FakePlatform fake;
  fake.add_directory("/mnt/a");
  fake.env["VELM_DRIVE_B"] = "/mnt/a";
  fake.add_file("--help.txt", "h");
  fake.add_file("-log:notes.txt", "l");
  // This is the file that -log:notes.txt would open if the expanded name were read as the log
  // option, so its unchanged contents show that it was not.
  fake.add_file("notes.txt", "my notes");
  fake.add_file("b:", "the drive word as a file name");
  fake.keys = {' '};
  EXPECT_EQ(run({"velm", "*", "b:"}, fake), 0);
  EXPECT_EQ(fake.contents("notes.txt"), "my notes");
  EXPECT_EQ(fake.log_path, "");
  EXPECT_EQ(fake.console.substr(0, (banner + analyzing + start(4)).size()),
            banner + analyzing + start(4));
  EXPECT_EQ(fake.files_in("/mnt/a"),
            (std::vector<std::string>{"--help.txt", "-log:notes.txt", "b:", "notes.txt"}));
}

// A dry run plans blank floppies of the format, whatever the drive maps to,
// writes only the log, and says what it would copy.
TEST(RunOptions, DryRun) {
  FakePlatform fake;
  fake.env["VELM_DRIVE_A"] = "/dev/fd0";  // never opened
  fake.add_file("A.BIN", std::string(400 * kb, 'a'));
  fake.add_file("B.BIN", std::string(400 * kb, 'b'));
  fake.add_file("C.BIN", std::string(100 * kb, 'c'));
  // The list is not one of the typed words and does not count in start(3). Its line for C.BIN
  // matters all the same: the disk that gets C.BIN needs a list of its own, which costs one more
  // cluster.
  fake.add_file("DESCRIPT.ION", "C.BIN the small one\r\n");
  // Taken before the run so that the count afterwards shows a single new file, whatever the
  // machine held at the start.
  const auto files_before = fake.files.size();
  EXPECT_EQ(
      run({"velm", "--dry-run", "--format=720", "-log:plan.log", "A.BIN", "B.BIN", "C.BIN", "a:"},
          fake),
      0);
  // 713 clusters of 1 KB: A (400) then C (100 + 1 for the list); B on disk 2.
  EXPECT_EQ(fake.console, banner + creating_log("plan.log") + analyzing + dd_35 + start(3) +
                              disk_planned(1, 720) + would_copy("A.BIN") + would_copy("C.BIN") +
                              next_disk(212 * kb, 1) + disk_planned(2, 720) + would_copy("B.BIN") +
                              planned_summary(313 * kb, 212 * kb, 2));
  // After A.BIN 313 clusters are free, too few for the 400 of B.BIN, so C.BIN moves ahead of it.
  // Disk 1 ends with 713 - 501 = 212 KB unused and disk 2 with 713 - 400 = 313 KB. The summary
  // takes the last disk's figure first, then the total of the disks before it.
  EXPECT_EQ(fake.log(), "\nDisk number 1\nA.BIN\nC.BIN\n\nDisk number 2\nB.BIN\n");
  EXPECT_EQ(fake.files.size(), files_before + 1);  // the log
  EXPECT_TRUE(fake.writes.empty());
}

TEST(RunOptions, DryRunOfAFileTooLargeForTheFormat) {
  FakePlatform fake;
  fake.add_file("A.BIN", std::string(100 * kb, 'a'));
  fake.add_file("HUGE.BIN", std::string(200 * kb, 'h'));
  EXPECT_EQ(run({"velm", "--dry-run", "--format=160", "A.BIN", "HUGE.BIN", "a:"}, fake), 1);
  EXPECT_EQ(fake.console, banner + analyzing + start(2) + disk_planned(1, 160) +
                              would_copy("A.BIN") + next_disk(113 * 512, 1) + disk_planned(2, 160) +
                              fits_on_no("HUGE.BIN", 160) +
                              summary_after_unloaded(113 * 512, 0, 1) + "\nDisks needed: 1\n");
}

// A quiet run: the prompts, the warnings (a failed copy with its copy
// line, which names the file), one line per disk and the totals; the log
// is the log of a run without it.
TEST(RunOptions, Quiet) {
  const auto run_on_floppies = [](const std::vector<std::string>& words, FakePlatform& fake) {
    fake.add_directory("/mnt/a");
    fake.env["VELM_DRIVE_A"] = "/mnt/a";
    fake.add_file("A.BIN", std::string(300 * kb, 'a'));
    fake.add_file("B.BIN", std::string(200 * kb, 'b'));
    fake.add_file("C.BIN", std::string(100 * kb, 'c'));
    fake.failing_copies["/home/user/B.BIN"] = EIO;
    FakeFloppy& floppy = fake.floppies["/mnt/a"];
    floppy.cluster_bytes = 1024;
    floppy.clusters = 354;
    floppy.inserts = {{}, {}};  // a blank disk at each key
    fake.keys = {' ', ' '};
    return run(words, fake);
  };
  FakePlatform quiet;
  EXPECT_EQ(run_on_floppies(
                {"velm", "-q", "-log:q.log", "A.BIN", "B.BIN", "C.BIN", "missing", "a:"}, quiet),
            1);
  // 354 clusters of 1 KB: A.BIN on the first disk, B.BIN (whose copy fails) and C.BIN on the
  // second.
  EXPECT_EQ(quiet.console, "Warning: missing not found.\n" + prompt() +
                               "Disk 1: 1 file(s), 307200 bytes used\n" + prompt() +
                               copying("B.BIN") + copy_failed(EIO) +
                               "Disk 2: 1 file(s), 102400 bytes used\n" +
                               "\nWarning: 1 file(s) not copied.\n"
                               "Unused total space (except last disk).....: 55296\n"
                               "Unused total space .......................: 315392\n");
  FakePlatform loud;
  EXPECT_EQ(
      run_on_floppies({"velm", "-log:q.log", "A.BIN", "B.BIN", "C.BIN", "missing", "a:"}, loud), 1);
  EXPECT_EQ(quiet.log(), loud.log());
  EXPECT_NE(loud.console.find("\nUnused space on disk ...: 260096\n\n"), std::string::npos)
      << loud.console;
}

// --files-from feeds the same run as the same words typed.
TEST(RunOptions, FilesFrom) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string list;        // list.txt
    std::string input;       // standard input
    // The default lets the cases that use a single list leave this field out.
    std::string other = "";  // other.txt
  };
  // Blank lines are skipped, with LF and with CR LF ends alike, and a last name without a line end
  // still counts. The NUL case passes its length, 6 + 10 = 16 bytes, because a string built from
  // the bare literal would stop at the first NUL.
  const std::vector<Case> cases = {
      {"lines", {"velm", "--dry-run", "--files-from=list.txt", "a:"}, "A.TXT\n\nsub/B.TXT\n", ""},
      {"no final line end",
       {"velm", "--dry-run", "--files-from=list.txt", "a:"},
       "A.TXT\nsub/B.TXT",
       ""},
      {"NUL bytes",
       {"velm", "--dry-run", "--null", "--files-from=list.txt", "a:"},
       std::string("A.TXT\0sub/B.TXT\0", 16),
       ""},
      {"standard input", {"velm", "--dry-run", "--files-from=-", "a:"}, "", "A.TXT\nsub/B.TXT\n"},
      {"after the words typed",
       {"velm", "--dry-run", "--files-from=list.txt", "A.TXT", "a:"},
       "sub/B.TXT\n",
       ""},
      {"CR LF line ends",
       {"velm", "--dry-run", "--files-from=list.txt", "a:"},
       "A.TXT\r\n\r\nsub/B.TXT\r\n",
       ""},
      {"two lists, in order",
       {"velm", "--dry-run", "--files-from=list.txt", "--files-from=other.txt", "a:"},
       "A.TXT\n",
       "",
       "sub/B.TXT\n"},
      {"a FIFO", {"velm", "--dry-run", "--files-from=names.fifo", "a:"}, "", ""},
      {"/dev/stdin",
       {"velm", "--dry-run", "--files-from=/dev/stdin", "a:"},
       "",
       "A.TXT\nsub/B.TXT\n"},
      {"standard input and a file",
       {"velm", "--dry-run", "--files-from=-", "--files-from=other.txt", "a:"},
       "",
       "A.TXT\n",
       "sub/B.TXT\n"},
  };
  // Filled during the first case and reused by the later ones, so that every source of names is
  // held to the same text.
  std::string expected_console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("A.TXT", "a");
    fake.add_file("sub/B.TXT", "bb");
    fake.add_file("list.txt", c.list);
    fake.add_file("other.txt", c.other);
    fake.streams["/home/user/names.fifo"] = "A.TXT\nsub/B.TXT\n";
    fake.standard_input = c.input;
    // In the CR LF case pieces of three bytes come as "A.T", "XT\r" and "\n\r\n": a name and its
    // line end are both split, so the reader must carry unfinished text over to the next piece.
    fake.piece_bytes = 3;  // names cut across reads
    EXPECT_EQ(run(c.words, fake), 0);
    if (expected_console.empty()) {
      // A second machine without list files runs the same two names as typed words. Its output is
      // the reference, which keeps the test free of the plan's exact wording.
      FakePlatform typed;
      typed.add_file("A.TXT", "a");
      typed.add_file("sub/B.TXT", "bb");
      ASSERT_EQ(run({"velm", "--dry-run", "A.TXT", "sub/B.TXT", "a:"}, typed), 0);
      expected_console = typed.console;
    }
    EXPECT_EQ(fake.console, expected_console);
  }
}

// Lists are checked and read before the banner, so each case leaves the console empty. Standard
// input is refused for a run that prompts under whichever name it is given, -, /dev/stdin or
// /proc/self/fd/0, and also when a good list comes before it.
TEST(RunOptions, FilesFromErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"standard input with prompts",
       {"velm", "--files-from=-", "a:"},
       "velm: --files-from=- needs --dry-run or a numbered image series\n"},
      {"a list that is not there",
       {"velm", "--dry-run", "--files-from=none.txt", "a:"},
       "velm: cannot read file list 'none.txt': No such file or directory\n"},
      {"a list that is a directory",
       {"velm", "--dry-run", "--files-from=dir", "a:"},
       "velm: cannot read file list 'dir': Is a directory\n"},
      {"/dev/stdin with prompts",
       {"velm", "--files-from=/dev/stdin", "a:"},
       "velm: --files-from=/dev/stdin reads standard input: it needs --dry-run or a numbered "
       "image series\n"},
      {"/proc/self/fd/0 with prompts",
       {"velm", "--files-from=/proc/self/fd/0", "a:"},
       "velm: --files-from=/proc/self/fd/0 reads standard input: it needs --dry-run or a "
       "numbered image series\n"},
      {"standard input as the second list, with prompts",
       {"velm", "--files-from=list.txt", "--files-from=-", "a:"},
       "velm: --files-from=- needs --dry-run or a numbered image series\n"},
      {"a NUL byte in a list of lines",
       {"velm", "--dry-run", "--files-from=list.txt", "--files-from=nul.txt", "a:"},
       "velm: file list 'nul.txt' holds a NUL byte (use --null)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_directory("/home/user/dir");
    fake.add_file("A.TXT", "a");
    fake.add_file("list.txt", "A.TXT\n");
    // Twelve bytes with a NUL in the middle, again given with a length so that the part after it
    // is kept. The message names this file and not the valid list.txt read before it.
    fake.add_file("nul.txt", std::string("A.TXT\0B.TXT\n", 12));
    fake.standard_input = "A.TXT\n";
    EXPECT_EQ(run(c.words, fake), 1);
    EXPECT_EQ(fake.console, "");
    EXPECT_EQ(fake.errors, c.error);
  }
  // A list that names nothing, and no path word typed: the usage text.
  FakePlatform fake;
  // Two empty lines are a readable list without names, so this is no list error: the banner is
  // already out when the usage text follows, standard error is not involved, and the exit code is
  // 1.
  fake.add_file("empty.txt", "\n\n");
  EXPECT_EQ(run({"velm", "--dry-run", "--files-from=empty.txt", "a:"}, fake), 1);
  EXPECT_EQ(fake.console, banner + usage("/usr/bin/velm"));
}

// A name from a list or typed that names no file is reported during the
// analysis, the others are copied, and the run ends with exit code 1.
TEST(RunOptions, NamesThatNameNoFile) {
  FakePlatform fake;
  fake.add_file("A.TXT", "a");
  fake.add_file("list.txt", "A.TXT\nmissing.txt\n");
  EXPECT_EQ(run({"velm", "--dry-run", "--files-from=list.txt", "typed.txt", "a:"}, fake), 1);
  EXPECT_EQ(fake.console, banner + analyzing + "Warning: typed.txt not found.\n" +
                              "Warning: missing.txt not found.\n" + start(1) +
                              disk_planned(1, 1440) + would_copy("A.TXT") +
                              planned_summary(1457152, 0, 1));
  EXPECT_EQ(fake.errors, "");
}

}  // namespace
}  // namespace velm
