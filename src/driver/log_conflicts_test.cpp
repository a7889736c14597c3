// The copy log never lands on a file the run reads or an image its drive
// writes: refused with exit code 1, nothing created, cut or written.
#include "driver/log_conflicts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace expected;

// The tails end in a line feed because the tests compare the whole error output.
const std::string also_read = " is also read by this run\n";
const std::string an_image = " is an image of this run\n";

class LogConflicts : public testing::Test {
 protected:
  // Besides the files to collide with, this sets up /work/other, which serves two purposes: a
  // detour in a spelling such as other/../list.txt, and a directory that holds no source. The
  // standard input names b.txt, for the case that reads its path words from there.
  void SetUp() override {
    fake.cwd = "/work";
    fake.add_directory("/work");
    fake.add_directory("/work/other");
    fake.add_directory("/mnt/a");
    fake.add_file("/work/m/a.txt", "source a");
    fake.add_file("/work/m/descript.ion", "a.txt the a file\r\n");
    fake.add_file("/work/b.txt", "source b");
    fake.add_file("/work/list.txt", "m/a.txt\n");
    fake.add_file("/work/disk01.img", "an image of an earlier run");
    fake.add_file("/work/floppy.img", "the one image");
    fake.block_devices["/dev/sdb"] = 0x0810;
    fake.standard_input = "b.txt\n";
    fake.keys = {' '};
  }
  FakePlatform fake;
};

TEST_F(LogConflicts, RefusedBeforeAnythingIsCreated) {
  struct Case {
    const char* name;
    std::string drive;  // VELM_DRIVE_A
    std::vector<std::string> words;
    std::string error;
    bool after_analysis = false;  // found by identity once the sources are known
    std::map<std::string, std::string> links = {};
  };
  const std::string series = "disk%02d.img";
  const std::vector<Case> cases = {
      {.name = "a file list of the run",
       .drive = "/mnt/a",
       .words = {"--files-from=list.txt", "-log:list.txt", "a:"},
       .error = "list.txt" + also_read},
      {.name = "a file list by another spelling",
       .drive = "/mnt/a",
       .words = {"--files-from=list.txt", "-log:other/../list.txt", "a:"},
       .error = "other/../list.txt" + also_read},
      {.name = "the standard input the list is read from",
       .drive = series,
       .words = {"--files-from=-", "-log:/dev/stdin", "a:"},
       .error = "/dev/stdin" + also_read},
      {.name = "an image of the series that exists",
       .drive = series,
       .words = {"-log:disk01.img", "b.txt", "a:"},
       .error = "disk01.img" + an_image},
      {.name = "a name of the series, not made yet",
       .drive = series,
       .words = {"-log:disk02.img", "b.txt", "a:"},
       .error = "disk02.img" + an_image},
      {.name = "a disk the run never reaches",
       .drive = series,
       .words = {"-log:disk100.img", "b.txt", "a:"},
       .error = "disk100.img" + an_image},
      {.name = "a name of the series by another spelling",
       .drive = series,
       .words = {"-log:m/../disk03.img", "b.txt", "a:"},
       .error = "m/../disk03.img" + an_image},
      {.name = "a name of the series through a linked directory",
       .drive = series,
       .words = {"-log:alias/disk04.img", "b.txt", "a:"},
       .error = "alias/disk04.img" + an_image,
       .links = {{"/work/alias", "/work"}}},
      {.name = "a link to an image of the series",
       .drive = series,
       .words = {"-log:old.log", "b.txt", "a:"},
       .error = "old.log" + an_image,
       .links = {{"/work/old.log", "/work/disk01.img"}}},
      // The log would be made where the link leads, as the series' first image.
      {.name = "a link to a name of the series, not made yet",
       .drive = series,
       .words = {"-log:run.log", "b.txt", "a:"},
       .error = "run.log" + an_image,
       .links = {{"/work/run.log", "disk01.img"}}},
      {.name = "a chain of links to a name of the series",
       .drive = series,
       .words = {"-log:run.log", "b.txt", "a:"},
       .error = "run.log" + an_image,
       .links = {{"/work/run.log", "other/next.lnk"}, {"/work/other/next.lnk", "../disk07.img"}}},
      {.name = "a link to the one image, not made yet",
       .drive = "new.img",
       .words = {"-log:run.log", "b.txt", "a:"},
       .error = "run.log" + an_image,
       .links = {{"/work/run.log", "/work/new.img"}}},
      {.name = "a link to a list name beside a source, not made yet",
       .drive = "/mnt/a",
       .words = {"-log:run.log", "b.txt", "a:"},
       .error = "run.log" + also_read,
       .links = {{"/work/run.log", "descript.ion"}}},
      {.name = "the series of a dry run",
       .drive = series,
       .words = {"--dry-run", "-log:disk01.img", "b.txt", "a:"},
       .error = "disk01.img" + an_image},
      {.name = "the one image",
       .drive = "floppy.img",
       .words = {"-log:/work/floppy.img", "b.txt", "a:"},
       .error = "/work/floppy.img" + an_image},
      {.name = "the one image, not made yet",
       .drive = "new.img",
       .words = {"-log:new.img", "b.txt", "a:"},
       .error = "new.img" + an_image},
      {.name = "the device written as an image",
       .drive = "/dev/sdb",
       .words = {"-log:/dev/sdb", "b.txt", "a:"},
       .error = "/dev/sdb" + an_image},
      {.name = "a list name beside a source",
       .drive = "/mnt/a",
       .words = {"-log:m/DESCRIPT.ION", "m/a.txt", "a:"},
       .error = "m/DESCRIPT.ION" + also_read},
      {.name = "the list beside a source",
       .drive = "/mnt/a",
       .words = {"-log:m/descript.ion", "m/a.txt", "a:"},
       .error = "m/descript.ion" + also_read},
      {.name = "a list name in the working directory",
       .drive = "/mnt/a",
       .words = {"-log:Descript.Ion", "b.txt", "a:"},
       .error = "Descript.Ion" + also_read},
      {.name = "a list name beside a source named in a list",
       .drive = "/mnt/a",
       .words = {"--files-from=list.txt", "-log:/work/m/DESCRIPT.ION", "a:"},
       .error = "/work/m/DESCRIPT.ION" + also_read},
      {.name = "a file to copy",
       .drive = "/mnt/a",
       .words = {"-log:b.txt", "b.txt", "a:"},
       .error = "b.txt" + also_read,
       .after_analysis = true},
      // By the name the link leads to, before the log is opened.
      {.name = "a description list by another name",
       .drive = "/mnt/a",
       .words = {"-log:notes.log", "m/a.txt", "a:"},
       .error = "notes.log" + also_read,
       .links = {{"/work/notes.log", "/work/m/descript.ion"}}},
      {.name = "a new log that is also a path word",
       .drive = "/mnt/a",
       .words = {"-log:new.txt", "new.txt", "b.txt", "a:"},
       .error = "new.txt" + also_read,
       .after_analysis = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform run_fake = fake;
    run_fake.env["VELM_DRIVE_A"] = c.drive;
    run_fake.links = c.links;
    const std::map<std::string, std::string> before = run_fake.files;
    std::vector<std::string> words = {"velm"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(run(words, run_fake), 1);
    EXPECT_EQ(run_fake.errors, "velm: log file " + c.error);
    EXPECT_EQ(run_fake.files, before);  // nothing made, cut or written
    EXPECT_TRUE(run_fake.writes.empty());
    if (c.after_analysis) {
      EXPECT_EQ(run_fake.console, banner + creating_log(c.words[0].substr(5)) + analyzing);
    } else {
      EXPECT_EQ(run_fake.console, "");
      EXPECT_EQ(run_fake.log_path, "");
    }
  }
}

// Names near those the run needs are logs like any other.
TEST_F(LogConflicts, NamesThatAreFree) {
  struct Case {
    const char* name;
    std::string drive;
    std::string log;
  };
  // A name belongs to a series only if formatting some disk number gives exactly that text. With
  // disk%02d.img, disk 1 is disk01.img, so neither disk1.img nor disk001.img is given, and numbers
  // start at 1, which frees disk00.img. A plain %d adds no padding, so d01.img is free beside
  // d1.img. The name other/DESCRIPT.ION is free because the only source, b.txt, lies in /work and
  // not in /work/other.
  const std::vector<Case> cases = {
      {"disk 0 is no disk", "disk%02d.img", "disk00.img"},
      {"without the padding", "disk%02d.img", "disk1.img"},
      {"more padding than the field's", "disk%02d.img", "disk001.img"},
      {"more after the name", "disk%02d.img", "disk01.img.log"},
      {"another directory", "disk%02d.img", "other/disk01.img"},
      {"padding for %d", "d%d.img", "d01.img"},
      {"a list name where no source is", "/mnt/a", "other/DESCRIPT.ION"},
      {"another file beside the one image", "floppy.img", "floppy.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform run_fake = fake;
    run_fake.env["VELM_DRIVE_A"] = c.drive;
    // The dry run still writes its log, so success can be checked by what the log holds, with no
    // disk or image involved.
    EXPECT_EQ(run({"velm", "--dry-run", "-log:" + c.log, "b.txt", "a:"}, run_fake), 0);
    EXPECT_EQ(run_fake.errors, "");
    // This is the header of disk 1 followed by the line of the one file, the texts that
    // log_disk_header and log_copied build.
    EXPECT_EQ(run_fake.contents("/work/" + c.log), "\nDisk number 1\nb.txt\n");
  }
}

}  // namespace
}  // namespace velm
