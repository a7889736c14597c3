// The lists of the disks never land on a file the run reads, an image its
// drive writes or the log, for any disk's name: refused as the log is, with
// exit code 1, nothing created, cut or written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/run.h"
#include "drives/image_name.h"
#include "support/expected_texts.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace expected;

// The tests compare the whole error output, so these tails carry the line feed that ends each
// message.
const std::string also_read = " is also read by this run\n";
const std::string an_image = " is an image of this run\n";
const std::string the_log = " is the log of this run\n";

class ListConflicts : public testing::Test {
 protected:
  void SetUp() override {
    fake.cwd = "/work";
    fake.add_directory("/work");
    fake.add_directory("/mnt/a");
    fake.add_file("/work/m/a.txt", "source a");
    fake.add_file("/work/m/descript.ion", "a.txt the a file\r\n");
    fake.add_file("/work/m1/c.txt", "source c");
    fake.add_file("/work/b.txt", "source b");
    fake.add_file("/work/src7.txt", "source 7");
    fake.add_file("/work/list1.txt", "m/a.txt\n");
    fake.add_file("/work/disk01.img", "an image of an earlier run");
    fake.add_file("/work/old.log", "an old log");
    fake.add_directory("/work/d1");
    fake.add_directory("/work/d2");
    fake.add_directory("/work/shared");
    fake.block_devices["/dev/sdb"] = 0x0810;
    fake.keys = {' '};
  }
  FakePlatform fake;
};

TEST_F(ListConflicts, RefusedAsTheLogIs) {
  struct Case {
    const char* name;
    std::string drive;  // VELM_DRIVE_A
    std::vector<std::string> words;
    std::string error;            // after "velm: list file "
    bool after_analysis = false;  // found once the sources are known
    std::map<std::string, std::string> links = {};
  };
  const std::vector<Case> cases = {
      {.name = "a file list of the run",
       .drive = "/mnt/a",
       .words = {"--files-from=list1.txt", "--lists=list%d.txt", "a:"},
       .error = "list1.txt" + also_read},
      {.name = "an image of the series that exists",
       .drive = "disk%02d.img",
       .words = {"--lists=disk%02d.img", "b.txt", "a:"},
       .error = "disk01.img" + an_image},
      {.name = "a name of the series not made yet, in another spelling",
       .drive = "img%d.ima",
       .words = {"--lists=./img%03d.ima", "b.txt", "a:"},
       .error = "./img100.ima" + an_image},
      {.name = "a name of the series through a linked directory",
       .drive = "img%d.ima",
       .words = {"--lists=alias/img%d.ima", "b.txt", "a:"},
       .error = "alias/img1.ima" + an_image,
       .links = {{"/work/alias", "/work"}}},
      {.name = "a link to an image of the series",
       .drive = "disk%02d.img",
       .words = {"--lists=old%d.lst", "b.txt", "a:"},
       .error = "old3.lst" + an_image,
       .links = {{"/work/old3.lst", "/work/disk01.img"}}},
      {.name = "the series of a dry run",
       .drive = "disk%02d.img",
       .words = {"--dry-run", "--lists=disk%d.img", "b.txt", "a:"},
       .error = "disk10.img" + an_image},
      {.name = "the one image",
       .drive = "floppy5.img",
       .words = {"--lists=/work/floppy%d.img", "b.txt", "a:"},
       .error = "/work/floppy5.img" + an_image},
      {.name = "the device, by a link",
       .drive = "/dev/sdb",
       .words = {"--lists=dev%d", "b.txt", "a:"},
       .error = "dev2" + an_image,
       .links = {{"/work/dev2", "/dev/sdb"}}},
      {.name = "a list name in a source directory",
       .drive = "/mnt/a",
       .words = {"--lists=m%d/DESCRIPT.ION", "m1/c.txt", "a:"},
       .error = "m1/DESCRIPT.ION" + also_read},
      {.name = "the log by its name",
       .drive = "/mnt/a",
       .words = {"--lists=plan%d.txt", "-log:plan4.txt", "b.txt", "a:"},
       .error = "plan4.txt" + the_log},
      {.name = "the log in the same directory by another path",
       .drive = "/mnt/a",
       .words = {"--lists=plan%d.txt", "-log:m/../plan4.txt", "b.txt", "a:"},
       .error = "m/../plan4.txt" + the_log},
      {.name = "the log by a link",
       .drive = "/mnt/a",
       .words = {"--lists=l%d.txt", "-log:old.log", "b.txt", "a:"},
       .error = "l1.txt" + the_log,
       .links = {{"/work/l1.txt", "/work/old.log"}}},
      // Two disks' lists in one file: the later would replace the earlier.
      {.name = "one file for two disks, by its directory's parent",
       .drive = "/mnt/a",
       .words = {"--lists=d%d/../same.txt", "b.txt", "a:"},
       .error = "d2/../same.txt is also the list of disk 1\n"},
      {.name = "one file for two disks, through two links to one folder",
       .drive = "/mnt/a",
       .words = {"--lists=e%d/list.txt", "b.txt", "a:"},
       .error = "e3/list.txt is also the list of disk 1\n",
       .links = {{"/work/e1", "/work/shared"}, {"/work/e3", "shared"}}},
      {.name = "a file to copy",
       .drive = "/mnt/a",
       .words = {"--lists=src%d.txt", "src7.txt", "b.txt", "a:"},
       .error = "src7.txt" + also_read,
       .after_analysis = true},
      {.name = "a description list by another name",
       .drive = "/mnt/a",
       .words = {"--lists=notes%d.txt", "m/a.txt", "a:"},
       .error = "notes1.txt" + also_read,
       .after_analysis = true,
       .links = {{"/work/notes1.txt", "/work/m/descript.ion"}}},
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
    EXPECT_EQ(run_fake.errors, "velm: list file " + c.error);
    EXPECT_EQ(run_fake.files, before);  // nothing made, cut or written
    EXPECT_TRUE(run_fake.writes.empty());
    if (c.after_analysis) {
      EXPECT_EQ(run_fake.console, banner + analyzing);
    } else {
      EXPECT_EQ(run_fake.console, "");
      EXPECT_EQ(run_fake.log_path, "");
    }
  }
}

// A log made for a run whose lists are refused after the analysis is
// removed again.
TEST_F(ListConflicts, NewLogRemovedAfterTheAnalysis) {
  fake.env["VELM_DRIVE_A"] = "/mnt/a";
  // The pattern gives disk 7 the name src7.txt, which is also the one source. This is known only
  // after the analysis, when the new log already exists.
  EXPECT_EQ(run({"velm", "--lists=src%d.txt", "-log:new.log", "src7.txt", "a:"}, fake), 1);
  EXPECT_EQ(fake.errors, "velm: list file src7.txt" + also_read);
  EXPECT_EQ(fake.console, banner + creating_log("new.log") + analyzing);
  EXPECT_FALSE(fake.contents("/work/new.log").has_value());
}

// Names near those the run needs are lists like any others.
TEST_F(ListConflicts, NamesThatAreFree) {
  struct Case {
    const char* name;
    std::string drive;
    std::string lists;
    std::string log = "run.log";
  };
  const std::vector<Case> cases = {
      {"another extension", "disk%02d.img", "disk%02d.lst"},
      {"numbers the series never gives", "x%02d.img", "x0%02d.img"},
      {"another directory", "disk%02d.img", "m/disk%02d.img"},
      {"beside the one image", "floppy.img", "floppy%d.img"},
      {"beside the log", "/mnt/a", "run%d.log"},
      {"a source's directory, another name", "/mnt/a", "m/part%d.txt"},
      {"a list in each folder", "/mnt/a", "d%d/list.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform run_fake = fake;
    run_fake.env["VELM_DRIVE_A"] = c.drive;
    EXPECT_EQ(
        run({"velm", "--dry-run", "--lists=" + c.lists, "-log:" + c.log, "b.txt", "a:"}, run_fake),
        0);
    EXPECT_EQ(run_fake.errors, "");
    const Result<ImageName> names = ImageName::parse(c.lists);
    EXPECT_EQ(run_fake.contents("/work/" + names->path_for(1)), "b.txt\n");
  }
}

}  // namespace
}  // namespace velm
