// Labels against mformat -v, which writes the same bytes for a label in
// capitals, and against the judges that show them.
#include <gtest/gtest.h>

#include <string>

#include "fat/blank_image.h"
#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/label.h"
#include "fat/layout.h"
#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

// The same serial twice, as hexadecimal text for mformat and as a number for blank_image. The two
// must agree or the boot sectors differ.
constexpr char serial_text[] = "1D7981CC";
constexpr std::uint32_t serial = 0x1D7981CC;

// The time of a FAT stamp.
LocalTime time_of(std::uint16_t date, std::uint16_t time) {
  // The date packs 7 bits of year, 4 of month and 5 of day; the time packs 5 bits of hour, 6 of
  // minute and 5 of seconds halved. A time of 0x6BAF gives 13, 29 and 15 * 2, so 13:29:30.
  return {.year = 1980 + (date >> 9),
          .month = date >> 5 & 0x0F,
          .day = date & 0x1F,
          .hour = time >> 11,
          .minute = time >> 5 & 0x3F,
          .second = (time & 0x1F) * 2};
}

// The base fixture skips these tests where the tools are not installed.
class FatLabelJudged : public testing::JudgedTest {};

// Makes each image twice, once with mformat and once with blank_image, from the same capacity,
// serial and label, and compares them before showing ours to fsck.fat and mlabel.
TEST_F(FatLabelJudged, TheBytesOfMformatMinusV) {
  struct Case {
    unsigned kb;
    const char* label;
  };
  const Case cases[] = {
      {.kb = 1440, .label = "BACKUP"},
      {.kb = 720, .label = "MY DISK"},
      {.kb = 160, .label = "DISK_2024-1"},
      {.kb = 2880, .label = "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The pointer is used unchecked, so each capacity in the cases must be in the format table.
    const Geometry& geometry = *floppy_format(c.kb);
    ScratchDirectory scratch;
    const std::string theirs = scratch / "theirs.img";
    const testing::ToolRun made = testing::run_tool(
        "mformat",
        {"-f", std::to_string(c.kb), "-N", serial_text, "-v", c.label, "-C", "-i", theirs, "::"});
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    const std::vector<std::uint8_t> b = testing::load_image(theirs);
    // mformat stamps the label with the time it runs; ours takes a time.
    const std::size_t root = layout_of(geometry).root_offset();
    // The label is the first root entry, 32 bytes long. Its write stamp is decoded and passed to
    // blank_image, so the clock cannot make the images differ.
    const auto label_entry = entry::ConstBytes(std::span(b).subspan(root, 32));
    const LocalTime when =
        time_of(get16(label_entry, entry::write_date), get16(label_entry, entry::write_time));
    const std::vector<std::uint8_t> a =
        blank_image(geometry, serial, volume_label(c.label).value(), when);
    ASSERT_EQ(a.size(), b.size());
    // Within the boot sector only the fields from bytes_per_sector up to the boot code are
    // compared; the bytes on either side may differ.
    for (std::size_t i = boot::bytes_per_sector; i < boot::code; ++i) {
      EXPECT_EQ(a[i], b[i]) << "boot sector byte " << i;
    }
    // From the second sector on, everything must match: the FATs, the root directory with its
    // label, and the data area. The size check above keeps this within both images.
    EXPECT_TRUE(std::equal(a.begin() + sector_bytes, a.end(), b.begin() + sector_bytes));

    const std::string ours = scratch / "ours.img";
    testing::save_image(ours, a);
    const testing::ToolRun fsck = testing::check_image(ours);
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    const testing::ToolRun label = testing::run_tool("mlabel", {"-s", "-i", ours, "::"});
    EXPECT_NE(label.output.find(std::string("Volume label is ") + c.label), std::string::npos)
        << label.output;
  }
}

// A label of small letters is written in capitals: what mformat -v writes
// for the label in capitals.
TEST_F(FatLabelJudged, SmallLettersAreWrittenInCapitals) {
  const std::vector<std::uint8_t> image = blank_image(
      *floppy_format(1440), serial, volume_label("my disk").value(), testing::test_time);
  ScratchDirectory scratch;
  const std::string path = scratch / "disk.img";
  testing::save_image(path, image);
  EXPECT_NE(testing::run_tool("mlabel", {"-s", "-i", path, "::"}).output.find("MY DISK"),
            std::string::npos);
  // The volume works on a copy, and holds_tree later judges that copy with the file in it.
  std::vector<std::uint8_t> written = image;
  Volume volume = testing::open_volume(written);
  // A folder named like the label must be created beside it: taking the label's entry for the
  // folder would break this path.
  ASSERT_TRUE(
      testing::write_path(volume, "MY DISK/file.txt", "in a folder of the label's name").ok());
  EXPECT_TRUE(testing::holds_tree(
      written, {.files = {{"MY DISK/file.txt", "in a folder of the label's name"}}}));
}

}  // namespace
}  // namespace velm::fat
