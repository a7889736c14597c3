/*
 * Tries Volume on disks that other tools made and lets those tools judge the result. The main test
 * builds an image file with mformat or mkfs.fat, fills it with the mtools commands, loads it into
 * memory, reads and changes it through Volume, then saves it for a file system check, a listing
 * and a copy of the files. The other two tests cover a short name whose code page 850 bytes look
 * like UTF-8, and a FAT16 image that must be refused. Tests skip when a tool they need is not
 * installed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::open_volume;

class FatForeignImage : public testing::JudgedTest {};

// Images that mformat and mkfs.fat made, with files that mcopy put there.
TEST_F(FatForeignImage, FilesOfOtherToolsAreFoundReplacedAndAppendedTo) {
  struct Maker {
    const char* name;
    std::string tool;
    std::vector<std::string> arguments;  // before the image's path
  };
  const Maker makers[] = {
      {.name = "mformat", .tool = "mformat", .arguments = {"-f", "1440", "-C", "-i"}},
      {.name = "mkfs.fat", .tool = "mkfs.fat", .arguments = {"-C"}},
  };
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.name);
    if (testing::find_tool(maker.tool).empty()) {
      GTEST_SKIP() << maker.tool << " is not installed";
    }
    ScratchDirectory scratch;
    const std::string path = scratch / "disk.img";
    std::vector<std::string> arguments = maker.arguments;
    arguments.push_back(path);
    // mformat has taken the path as the value of -i and wants the drive last; mkfs.fat wants the
    // size in 1024-byte blocks after the path.
    arguments.push_back(maker.tool == "mformat" ? "::" : "1440");
    ASSERT_EQ(testing::run_tool(maker.tool, arguments).exit_code, 0);
    // The names cover plain short names, small letters, a long name, and letters past ASCII with
    // and without a long name. Files and replacements are looked up under other capitals later on.
    std::map<std::string, std::string> files = {
        {"PLAIN.TXT", "plain\r\n"},
        {"lower.txt", "lower"},
        {"A long name from mcopy.txt", patterned_bytes(3000, 1)},
        {"Grüße aus Köln.txt", "long name past ASCII"},
        {"über.txt", "mcopy makes this a short name in code page 850"},
        {"DESCRIPT.ION", "PLAIN.TXT A plain file\r\n"},
    };
    for (const auto& [name, contents] : files) {
      const std::string source = scratch.write("source", contents);
      ASSERT_EQ(testing::run_tool("mcopy", {"-i", path, source, "::" + name}).exit_code, 0);
    }
    ASSERT_EQ(testing::run_tool("mmd", {"-i", path, "::Subdir"}).exit_code, 0);
    const std::string locked = scratch.write("locked", "locked");
    ASSERT_EQ(testing::run_tool("mcopy", {"-i", path, locked, "::LOCKED.TXT"}).exit_code, 0);
    ASSERT_EQ(testing::run_tool("mattrib", {"-i", path, "+r", "::LOCKED.TXT"}).exit_code, 0);

    // From here on the changes go to this copy in memory. The image file stays as the tools left
    // it until save_image.
    std::vector<std::uint8_t> image = testing::load_image(path);
    Volume volume = open_volume(image);
    EXPECT_EQ(volume.format_kb(), 1440u);
    EXPECT_TRUE(volume.root_has_files());
    // The six files in `files`, then Subdir and LOCKED.TXT. 3000 bytes take 6 clusters of 512, the
    // others one each: 13 in all.
    EXPECT_EQ(volume.free_clusters(), 2847u - (1 + 1 + 6 + 1 + 1 + 1 + 1 + 1));
    for (const auto& [name, contents] : files) {
      EXPECT_EQ(testing::read(volume, name), contents) << name;
    }
    EXPECT_EQ(testing::read(volume, "A LONG NAME FROM MCOPY.TXT"),
              files["A long name from mcopy.txt"]);
    EXPECT_EQ(volume.read_file("subdir").error(), EISDIR);
    EXPECT_EQ(testing::write(volume, "SUBDIR", "x").error(), EISDIR);
    // The read-only bit set by mattrib refuses both replacing and appending, under any spelling of
    // the name's case.
    EXPECT_EQ(testing::write(volume, "locked.txt", "x").error(), EACCES);
    EXPECT_EQ(volume.append("Locked.txt", testing::bytes("x"), testing::test_time).error(), EACCES);

    // Each name differs in case from the stored one, twice in letters past ASCII. A lookup that
    // folded only ASCII would make second files instead, and the listing below would show them.
    const std::map<std::string, std::string> replacements = {
        {"a long name from MCOPY.txt", patterned_bytes(5000, 2)},
        {"GRÜßE AUS KÖLN.TXT", "replaced"},
        {"ÜBER.TXT", "replaced as well"},
        {"plain.txt", "plain again"},
    };
    for (const auto& [name, contents] : replacements) {
      ASSERT_TRUE(testing::write(volume, name, contents).ok()) << name;
    }
    ASSERT_TRUE(
        volume.append("descript.ion", testing::bytes("lower.txt Lower\r\n"), testing::test_time)
            .ok());
    ASSERT_TRUE(testing::write(volume, "New file.txt", "new").ok());
    // 5000 bytes take 10 clusters in place of 6, and New file.txt adds one. The list grows to 41
    // bytes and stays within its cluster, so 18 are in use.
    EXPECT_EQ(volume.free_clusters(), 2847u - (1 + 1 + 10 + 1 + 1 + 1 + 1 + 1 + 1));

    testing::save_image(path, image);
    const testing::ToolRun fsck = testing::check_image(path);
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    // mdir shows the code page 850 name with its letters past ASCII in capitals.
    EXPECT_EQ(testing::root_names(path),
              (std::vector<std::string>{"A long name from mcopy.txt", "DESCRIPT.ION",
                                        "Grüße aus Köln.txt", "LOCKED.TXT", "New file.txt",
                                        "PLAIN.TXT", "Subdir/", "lower.txt", "Über.txt"}));
    // Keyed by the names first stored, which replacing must keep. LOCKED.TXT and lower.txt still
    // have their first contents.
    const std::map<std::string, std::string> contents = {
        {"A long name from mcopy.txt", replacements.at("a long name from MCOPY.txt")},
        {"DESCRIPT.ION", "PLAIN.TXT A plain file\r\nlower.txt Lower\r\n"},
        {"Grüße aus Köln.txt", "replaced"},
        {"LOCKED.TXT", "locked"},
        {"New file.txt", "new"},
        {"PLAIN.TXT", "plain again"},
        {"lower.txt", "lower"},
        {"über.txt", "replaced as well"},
    };
    for (const auto& [name, bytes] : contents) {
      EXPECT_EQ(testing::copy_out(path, name), bytes) << name;
    }
  }
}

// The short name of "\xC3\xBC.TXT" in code page 850 is "├╝.TXT"; its bytes
// spell "ü.TXT" in UTF-8, which is another name.
TEST_F(FatForeignImage, ShortNamesInCodePage850AreFoundOnlyByTheirLetters) {
  std::vector<std::uint8_t> image = blank(1440);
  {
    // The volume is gone before the image is edited behind its back, and a new one is opened
    // afterwards.
    Volume volume = open_volume(image);
    ASSERT_TRUE(testing::write(volume, "FOREIGN.TXT", "foreign").ok());
  }
  const std::size_t root = layout_of(*floppy_format(1440)).root_offset();
  // FOREIGN.TXT is the root's first entry. Only its 11 name bytes change, so the first cluster and
  // the size still lead to "foreign".
  std::copy_n("\xC3\xBC      TXT", short_name_length, image.begin() + root);
  Volume volume = open_volume(image);

  // Hides velm::fat::Lookup inside this test.
  struct Lookup {
    const char* name;
    std::string found;  // "<error>" for none
  };
  const Lookup lookups[] = {
      {.name = "├╝.TXT", .found = "foreign"}, {.name = "├╝.txt", .found = "foreign"},
      {.name = "ü.TXT", .found = "<error>"},  {.name = "ü.txt", .found = "<error>"},
      {.name = "Ü.TXT", .found = "<error>"},
  };
  for (const Lookup& c : lookups) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::read(volume, c.name), c.found);
  }

  const std::uint32_t free_entries = volume.free_root_entries();
  // Must not match the entry whose bytes spell the same name in UTF-8; otherwise "foreign" would
  // be overwritten and no root entries used.
  ASSERT_TRUE(testing::write(volume, "ü.txt", "new").ok());
  EXPECT_EQ(volume.free_root_entries(), free_entries - 2);  // a long name and its alias
  EXPECT_EQ(testing::read(volume, "├╝.TXT"), "foreign");
  EXPECT_EQ(testing::read(volume, "ü.TXT"), "new");
  EXPECT_TRUE(testing::holds_exactly(image, {{"├╝.TXT", "foreign"}, {"ü.txt", "new"}}));
}

TEST_F(FatForeignImage, Fat16IsRefused) {
  ScratchDirectory scratch;
  const std::string path = scratch / "fat16.img";
  // 4096 blocks of 1024 bytes are 8192 sectors. At one sector per cluster that gives far more than
  // the 4084 clusters FAT12 can have.
  const testing::ToolRun made =
      testing::run_tool("mkfs.fat", {"-F", "16", "-s", "1", "-C", path, "4096"});
  if (made.exit_code == -1) {
    GTEST_SKIP() << "mkfs.fat is not installed";
  }
  ASSERT_EQ(made.exit_code, 0) << made.errors;
  std::vector<std::uint8_t> image = testing::load_image(path);
  EXPECT_EQ(Volume::open(image).error(), EINVAL);
}

}  // namespace
}  // namespace velm::fat
