// The lists of the disks (--lists): what each disk took, by source path, in
// the log's order, written whole when the disk is done; against the
// in-memory machine.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace expected;

constexpr std::uint64_t kb = 1024;

// The log's disks with each name replaced by the source it came from, one
// list a disk, each path ended by `end`; a record of a failed copy is on no
// list.
std::map<int, std::string> lists_of_log(const std::string& log,
                                        const std::map<std::string, std::string>& sources,
                                        char end) {
  std::map<int, std::string> lists;
  int disk = 0;
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t line_end = log.find('\n', at);
    const std::string line = log.substr(at, line_end - at);
    at = line_end + 1;
    if (line.starts_with("Disk number ")) {
      disk = std::stoi(line.substr(12));
    } else if (!line.empty() && !line.ends_with(log_failed.substr(0, log_failed.size() - 1))) {
      lists[disk] += sources.at(line) + end;
    }
  }
  return lists;
}

// The lists a run left: list number -> contents, for numbers 1 to 9.
std::map<int, std::string> lists_left(const FakePlatform& fake, const std::string& directory) {
  std::map<int, std::string> lists;
  for (int disk = 1; disk <= 9; ++disk) {
    if (const auto list = fake.contents(directory + "/part0" + std::to_string(disk) + ".txt")) {
      lists[disk] = *list;
    }
  }
  return lists;
}

class RunLists : public testing::Test {
 protected:
  void SetUp() override {
    fake.cwd = "/work";
    fake.add_directory("/work");
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"A.BIN", 900 * kb}, {"B.BIN", 700 * kb}, {"C.BIN", 500 * kb}, {"D.TXT", 100}}) {
      fake.add_file("/work/src/" + name, std::string(bytes, name[0]));
      sources[name] = "src/" + name;
    }
  }
  std::vector<std::string> words(std::vector<std::string> options) const {
    std::vector<std::string> all = {"velm"};
    all.insert(all.end(), options.begin(), options.end());
    for (const std::string word :
         {"-log:run.log", "src/D.TXT", "src/C.BIN", "src/B.BIN", "src/A.BIN", "a:"}) {
      all.push_back(word);
    }
    return all;
  }

  FakePlatform fake;
  std::map<std::string, std::string> sources;  // name on the disk -> source path
};

// Every drive and a dry run: the lists are the log's disks, paths in place of
// the names; with --null each path ends with a NUL byte.
TEST_F(RunLists, ListsAreTheLogsDisks) {
  struct Case {
    const char* name;
    std::string drive;  // "" for a dry run
    bool null = false;
  };
  const std::vector<Case> cases = {
      {.name = "a numbered series", .drive = "disk%02d.img"},
      {.name = "a dry run", .drive = ""},
      {.name = "a dry run, --null", .drive = "", .null = true},
      {.name = "a mounted drive", .drive = "/mnt/a"},
      {.name = "a mounted drive, --null", .drive = "/mnt/a", .null = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform run_fake = fake;
    std::vector<std::string> options = {"--lists=part%02d.txt"};
    if (c.drive.empty()) {
      options.insert(options.begin(), "--dry-run");
    } else if (c.drive == "/mnt/a") {
      run_fake.add_floppy('A', "/mnt/a", 512, 2847);
      run_fake.floppies.at("/mnt/a").inserts = {{}, {}, {}};
      run_fake.keys = {' ', ' ', ' '};
    } else {
      run_fake.env["VELM_DRIVE_A"] = c.drive;
    }
    if (c.null) {
      options.push_back("--null");
    }
    EXPECT_EQ(run(words(options), run_fake), 0) << run_fake.console;
    const char end = c.null ? '\0' : '\n';
    const std::map<int, std::string> lists = lists_left(run_fake, "/work");
    EXPECT_EQ(lists, lists_of_log(run_fake.log(), sources, end));
    // The rule's placement: the largest first, then what still fits.
    const std::string disk_1 = "src/A.BIN" + (end + std::string("src/C.BIN")) + end + "src/D.TXT";
    EXPECT_EQ(lists, (std::map<int, std::string>{{1, disk_1 + end},
                                                 {2, "src/B.BIN" + std::string(1, end)}}));
    EXPECT_EQ(run_fake.errors, "");
  }
}

// Only what is on a disk: a copy that failed or a source that changed is on
// no list, and a disk that took nothing has none.
TEST_F(RunLists, OnlyWhatTheDiskTook) {
  fake.add_floppy('A', "/mnt/a", 512, 2847);
  fake.add_file("/mnt/a/FULL.BIN", std::string(2847 * 512, 'f'));  // the first disk is full
  fake.floppies.at("/mnt/a").inserts = {{{"FULL.BIN", std::string(2847 * 512, 'f')}}, {}, {}, {}};
  fake.keys = {' ', ' ', ' ', ' '};
  fake.failing_copies["/work/src/D.TXT"] = EIO;
  fake.written_while_copied["/work/src/C.BIN"] = std::string(500 * kb, 'c');
  EXPECT_EQ(run(words({"--lists=part%02d.txt"}), fake), 1);
  EXPECT_EQ(fake.log(), log_disk(1) + log_disk(2) + "A.BIN\n" + "C.BIN" + log_failed + "D.TXT" +
                            log_failed + log_disk(3) + "B.BIN\n");
  EXPECT_EQ(lists_left(fake, "/work"),
            (std::map<int, std::string>{{2, "src/A.BIN\n"}, {3, "src/B.BIN\n"}}));
  EXPECT_EQ(lists_left(fake, "/work"), lists_of_log(fake.log(), sources, '\n'));
}

// A list that cannot be written is told once, and fails the run; the disks
// are filled, the other lists written, and a list that was there stays whole.
TEST_F(RunLists, ListThatCannotBeWritten) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string warning;
    std::optional<std::string> second_list;
  };
  const std::vector<Case> cases = {
      {.name = "no such directory",
       .pattern = "gone/part%02d.txt",
       .warning = "\nWarning: Cannot write list file:gone/part01.txt Error:2\n",
       .second_list = std::nullopt},
      {.name = "a list that may not be replaced",
       .pattern = "part%02d.txt",
       .warning = "\nWarning: Cannot write list file:part01.txt Error:13\n",
       .second_list = "src/B.BIN\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform run_fake = fake;
    run_fake.env["VELM_DRIVE_A"] = "disk%02d.img";
    run_fake.add_file("/work/part01.txt", "an old list\n");
    run_fake.unappendable = {"/work/part01.txt"};
    EXPECT_EQ(run(words({"--lists=" + c.pattern}), run_fake), 1);
    const std::string& console = run_fake.console;
    // Once, when the first disk is done, and never again.
    const std::size_t told = console.find(c.warning);
    EXPECT_NE(told, std::string::npos) << console;
    EXPECT_LT(told, console.find(disk_image(2, "disk02.img")));
    EXPECT_EQ(console.find("Cannot write list file", told + c.warning.size()), std::string::npos);
    EXPECT_NE(console.find("\nAll files copied.\n"), std::string::npos);
    EXPECT_EQ(run_fake.contents("/work/part01.txt"), "an old list\n");
    EXPECT_EQ(run_fake.contents("/work/part02.txt"), c.second_list);
    EXPECT_EQ(run_fake.errors, "");
  }
}

// Two disks' names that come to be one file during the run (a link made
// while the run waits at a prompt): the later list is refused, the earlier
// one kept, and the run fails.
TEST_F(RunLists, ListThatWouldReplaceAnEarlierDisksList) {
  fake.add_floppy('A', "/mnt/a", 512, 2847);
  fake.floppies.at("/mnt/a").inserts = {{}, {}};
  fake.add_directory("/work/d1");
  fake.keys = {' ', ' '};
  fake.key_actions = {[] {}, [this] { fake.links["/work/d2"] = "d1"; }};
  EXPECT_EQ(run(words({"--lists=d%d/list.txt"}), fake), 1);
  EXPECT_NE(fake.console.find("\nWarning: Cannot write list file:d2/list.txt Error:17\n"),
            std::string::npos)
      << fake.console;
  EXPECT_EQ(fake.contents("/work/d1/list.txt"), lists_of_log(fake.log(), sources, '\n').at(1));
  EXPECT_NE(fake.console.find("\nAll files copied.\n"), std::string::npos);
}

// Before its first list goes into a directory, the run removes the
// temporaries that killed runs left there (unlocked), never one a live run
// holds, nor a name of another kind.
TEST_F(RunLists, TemporariesOfKilledRunsAreRemoved) {
  fake.env["VELM_DRIVE_A"] = "disk%02d.img";
  const std::vector<std::string> kept = {"/work/lists/.velm-HELD1234", "/work/lists/.velm-abcdefgh",
                                         "/work/lists/.velm-image-ABCDEFGH.tmp",
                                         "/work/lists/VELMABCD.TMP"};
  for (const std::string& name : kept) {
    fake.add_file(name, "");
  }
  fake.locked.insert("/work/lists/.velm-HELD1234");
  fake.add_file("/work/lists/.velm-LEFT0001", "a list a killed run wrote");
  EXPECT_EQ(run(words({"--lists=lists/part%02d.txt"}), fake), 0);
  EXPECT_FALSE(fake.contents("/work/lists/.velm-LEFT0001").has_value());
  for (const std::string& name : kept) {
    EXPECT_TRUE(fake.contents(name).has_value()) << name;
  }
  EXPECT_EQ(lists_left(fake, "/work/lists"), lists_of_log(fake.log(), sources, '\n'));
}

// A name without a number field cannot tell the disks apart: an option
// error, before anything is printed or opened.
TEST_F(RunLists, NameWithoutANumberField) {
  for (const std::string pattern : {"part.txt", "", "part%d%d.txt", "part%x.txt", "100%"}) {
    SCOPED_TRACE(pattern);
    FakePlatform run_fake = fake;
    run_fake.add_file("/work/run.log", "an old log");
    EXPECT_EQ(run(words({"--dry-run", "--lists=" + pattern}), run_fake), 1);
    EXPECT_EQ(run_fake.errors, "velm: bad list name '" + pattern + "': use one %d or %0Nd field\n");
    EXPECT_EQ(run_fake.console, "");
    EXPECT_EQ(run_fake.log_path, "");
    EXPECT_EQ(run_fake.contents("/work/run.log"), "an old log");
  }
}

// Without --null a list of lines cannot hold a path with a line feed: the
// run ends after the analysis, nothing written.
TEST_F(RunLists, LineFeedNeedsNull) {
  fake.add_file("/work/new\nline/N.TXT", "x");
  std::vector<std::string> line = {"velm",         "--dry-run",       "--lists=part%d.txt",
                                   "-log:run.log", "new\nline/N.TXT", "a:"};
  EXPECT_EQ(run(line, fake), 1);
  EXPECT_EQ(fake.errors, "velm: new?line/N.TXT holds a line feed: its list needs --null\n");
  EXPECT_EQ(fake.console, banner + creating_log("run.log") + analyzing);
  EXPECT_FALSE(fake.contents("/work/run.log").has_value());
  EXPECT_FALSE(fake.contents("/work/part1.txt").has_value());

  line.insert(line.begin() + 1, "--null");
  EXPECT_EQ(run(line, fake), 0);
  EXPECT_EQ(fake.contents("/work/part1.txt"), std::string("new\nline/N.TXT") + '\0');
}

}  // namespace
}  // namespace velm
