/*
 * Checks what Volume::open makes of the boot sector and the root directory, using blank images
 * changed byte by byte. One test compares a volume of each floppy format with the format table,
 * and another damages a 1440 KB image in one way at a time and expects either EINVAL or a normal
 * open. The last two cover a geometry outside the table, and label and deleted entries, which take
 * part in the count of root entries but are not files. Images are edited while no volume is in use
 * on them, then opened anew.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::open_volume;

// A boot sector field changed in a blank 1440 KB image, or the image cut.
struct Damage {
  const char* name;
  // Takes the vector itself, not a view, because some cases change the image's length.
  std::function<void(std::vector<std::uint8_t>&)> apply;
  int error;  // 0: still opens
};

TEST(FatVolumeOpen, ReportsEveryFormat) {
  for (const Geometry& g : floppy_formats()) {
    SCOPED_TRACE(g.kb);
    std::vector<std::uint8_t> image = blank(g.kb);
    const Volume volume = open_volume(image);
    EXPECT_EQ(volume.cluster_bytes(), g.sectors_per_cluster * sector_bytes);
    EXPECT_EQ(volume.total_clusters(), g.clusters);
    EXPECT_EQ(volume.free_clusters(), g.clusters);
    EXPECT_EQ(volume.free_root_entries(), g.root_entries);
    EXPECT_EQ(volume.format_kb(), g.kb);
    EXPECT_FALSE(volume.root_has_files());
  }
}

TEST(FatVolumeOpen, RefusesWhatIsNoFat12ImageWeCanUse) {
  // The returned function holds copies of `at` and `value`, so it can be kept in the table after
  // this call has returned.
  const auto set8 = [](std::size_t at, std::uint8_t value) {
    return [=](std::vector<std::uint8_t>& image) { image[at] = value; };
  };
  const auto set16 = [](std::size_t at, std::uint16_t value) {
    return [=](std::vector<std::uint8_t>& image) { put16(image, at, value); };
  };
  // An unchanged image has 2880 sectors, 33 of them before the data: 1 reserved, 2 FATs of 9 and
  // 14 of root entries. Hence 33 sectors in total leave no room for data, and 2881 are one more
  // than the image holds. 225 root entries are 7200 bytes, not a multiple of 512. A FAT of 4
  // sectors has 1365 entries of 12 bits, too few for 2847 clusters.
  const Damage cases[] = {
      {.name = "unchanged", .apply = [](auto&) {}, .error = 0},
      {.name = "all zeros",
       .apply = [](auto& image) { std::fill(image.begin(), image.end(), 0); },
       .error = EINVAL},
      {.name = "a text file",
       .apply =
           [](auto& image) {
             const std::string text = "Not a disk at all.\n";
             for (std::size_t i = 0; i < image.size(); ++i) {
               image[i] = static_cast<std::uint8_t>(text[i % text.size()]);
             }
           },
       .error = EINVAL},
      {.name = "cut short",
       .apply = [](auto& image) { image.resize(720 * 1024); },
       .error = EINVAL},
      {.name = "shorter than a sector",
       .apply = [](auto& image) { image.resize(511); },
       .error = EINVAL},
      {.name = "longer than its sectors",
       .apply = [](auto& image) { image.resize(1500 * 1024); },
       .error = 0},
      {.name = "1024-byte sectors", .apply = set16(boot::bytes_per_sector, 1024), .error = EINVAL},
      {.name = "no sectors per cluster",
       .apply = set8(boot::sectors_per_cluster, 0),
       .error = EINVAL},
      {.name = "4 sectors per cluster",
       .apply = set8(boot::sectors_per_cluster, 4),
       .error = EINVAL},
      {.name = "2 sectors per cluster", .apply = set8(boot::sectors_per_cluster, 2), .error = 0},
      {.name = "no FAT", .apply = set8(boot::fat_count, 0), .error = EINVAL},
      {.name = "three FATs", .apply = set8(boot::fat_count, 3), .error = EINVAL},
      {.name = "one FAT", .apply = set8(boot::fat_count, 1), .error = 0},
      {.name = "no reserved sector", .apply = set16(boot::reserved_sectors, 0), .error = EINVAL},
      {.name = "no root entries", .apply = set16(boot::root_entries, 0), .error = EINVAL},
      {.name = "root not whole sectors", .apply = set16(boot::root_entries, 225), .error = EINVAL},
      {.name = "no FAT sectors", .apply = set16(boot::sectors_per_fat, 0), .error = EINVAL},
      {.name = "FAT too small", .apply = set16(boot::sectors_per_fat, 4), .error = EINVAL},
      {.name = "no sectors at all", .apply = set16(boot::total_sectors_16, 0), .error = EINVAL},
      {.name = "size in the 32-bit field",
       .apply =
           [](auto& image) {
             // 0 in the 16-bit field sends the reader to the 32-bit one. The case before, with
             // nothing put there, is refused.
             put16(image, boot::total_sectors_16, 0);
             put32(image, boot::total_sectors_32, 2880);
           },
       .error = 0},
      {.name = "more sectors than the image",
       .apply = set16(boot::total_sectors_16, 2881),
       .error = EINVAL},
      {.name = "no room for data", .apply = set16(boot::total_sectors_16, 33), .error = EINVAL},
      {.name = "4085 clusters",
       .apply =
           [](auto& image) {
             // 1 reserved, 2 FATs of 12 and 14 root sectors before the data
             put16(image, boot::total_sectors_16, 39 + 4085);
             // 12 sectors hold 4096 entries, enough for 4085 clusters and the two reserved
             // numbers, so the FAT's size is not what gets the image refused.
             put16(image, boot::sectors_per_fat, 12);
             // The image grows with the sector count, or it would be refused for being too short.
             // What remains is the cluster count: 4085 is the first that is no longer FAT12.
             image.resize((39 + 4085) * 512);
           },
       .error = EINVAL},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = blank(1440);
    c.apply(image);
    EXPECT_EQ(Volume::open(image).error(), c.error);
  }
}

TEST(FatVolumeOpen, FormatIsZeroForAGeometryOutsideTheTable) {
  std::vector<std::uint8_t> image = blank(1440);
  // Everything else still fits the 1440 KB format, so this one byte takes the geometry out of the
  // table.
  image[boot::sectors_per_cluster] = 2;
  const Volume volume = open_volume(image);
  EXPECT_EQ(volume.format_kb(), 0u);
  EXPECT_EQ(volume.cluster_bytes(), 1024u);
  // 2847 data sectors make 1423 clusters of two, and the odd sector at the end is left unused.
  EXPECT_EQ(volume.total_clusters(), (2880u - 33) / 2);
}

TEST(FatVolumeOpen, LabelAndDeletedEntriesAreNoFiles) {
  std::vector<std::uint8_t> image = blank(1440);
  const std::size_t root = layout_of(*floppy_format(1440)).root_offset();
  std::copy_n("MY DISK    ", short_name_length, image.begin() + root);
  image[root + entry::attributes] = entry::volume_label;
  // The second root entry. 0xE5 as the first byte of the name marks it as deleted.
  std::copy_n("\xE5OLD    TXT", short_name_length, image.begin() + root + 32);
  image[root + 32 + entry::attributes] = entry::archive;
  {
    const Volume volume = open_volume(image);
    EXPECT_FALSE(volume.root_has_files());
    // Of 224 entries the label takes one, while the deleted one counts as free.
    EXPECT_EQ(volume.free_root_entries(), 223u);
  }
  Volume volume = open_volume(image);
  // The label has the same name but must neither be found as a file nor stand in the way of one.
  ASSERT_TRUE(testing::write(volume, "MY DISK", "not the label").ok());
  EXPECT_TRUE(volume.root_has_files());
  // The space in the name calls for a long name beside the short one, so two entries go: 223 - 2.
  EXPECT_EQ(volume.free_root_entries(), 221u);
  EXPECT_EQ(testing::read(volume, "my disk"), "not the label");
  EXPECT_EQ(volume.read_file("OLD.TXT").error(), ENOENT);
}

}  // namespace
}  // namespace velm::fat
