#include "fat/label.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fat/blank_image.h"
#include "fat/boot_sector.h"
#include "fat/dir_entry.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

// The accepted rows cover padding, capitals, the allowed punctuation and trailing spaces. The
// refused ones cover empty text, 12 bytes, a leading space and characters outside the allowed set.
TEST(FatVolumeLabel, HoldsWhatAShortNameHoldsInCapitals) {
  struct Case {
    std::string text;
    const char* stored;  // nullptr: EINVAL
  };
  const Case cases[] = {
      {.text = "BACKUP", .stored = "BACKUP     "},
      {.text = "backup", .stored = "BACKUP     "},
      {.text = "My Disk", .stored = "MY DISK    "},
      {.text = "DISK_2024-1", .stored = "DISK_2024-1"},
      {.text = "!#$%&'()-@^", .stored = "!#$%&'()-@^"},
      {.text = "_`{}~", .stored = "_`{}~      "},
      {.text = "A", .stored = "A          "},
      {.text = "TRAILING   ", .stored = "TRAILING   "},
      {.text = "", .stored = nullptr},
      {.text = "TWELVE BYTES", .stored = nullptr},
      {.text = " LEADING", .stored = nullptr},
      {.text = "A.B", .stored = nullptr},
      {.text = "A+B", .stored = nullptr},
      {.text = "A*B", .stored = nullptr},
      {.text = "A\tB", .stored = nullptr},
      {.text = "Ü", .stored = nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<VolumeLabel> label = volume_label(c.text);
    if (c.stored == nullptr) {
      EXPECT_EQ(label.error(), EINVAL);
    } else {
      ASSERT_TRUE(label.ok());
      // The whole array is compared, so each stored text must be 11 characters long with its
      // padding.
      EXPECT_EQ(std::string(label->begin(), label->end()), c.stored);
    }
  }
}

// The label takes one root entry but is no file: lookups pass it by.
TEST(FatVolumeLabel, TakesARootEntryAndIsNoFile) {
  const Geometry& geometry = *floppy_format(1440);
  std::vector<std::uint8_t> image = blank_image(geometry, testing::test_serial,
                                                volume_label("Backup").value(), testing::test_time);
  EXPECT_EQ(
      std::string(image.begin() + boot::volume_label, image.begin() + boot::volume_label + 11),
      "BACKUP     ");
  Volume volume = testing::open_volume(image);
  EXPECT_FALSE(volume.root_has_files());
  EXPECT_EQ(volume.free_root_entries(), geometry.root_entries - 1);
  EXPECT_EQ(volume.look_up(Folder(), "BACKUP").value().kind(), Lookup::Kind::nothing);
  ASSERT_TRUE(testing::write(volume, "backup", "a file of the label's name").ok());
  EXPECT_EQ(testing::read(volume, "BACKUP"), "a file of the label's name");
  EXPECT_TRUE(volume.root_has_files());
  const std::size_t root = layout_of(geometry).root_offset();
  EXPECT_EQ(image[root + entry::attributes], entry::volume_label);
  // The file's long name (small letters), then its short entry.
  EXPECT_EQ(image[root + 32 + entry::attributes], entry::long_name);
  EXPECT_EQ(image[root + 64 + entry::attributes], entry::archive);
}

}  // namespace
}  // namespace velm::fat
