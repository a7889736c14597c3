// What a cut-off run leaves on a volume, cleared: every case of what the
// write order can leave, each judged by the volume that opens afterwards
// and by the writes that bring the image on its disk there.
#include "fat/half_made.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/layout.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::read_path;
using testing::write_path;

const Layout layout = layout_of(*floppy_format(1440));
constexpr std::uint32_t unused_cluster = 2000;

// A disk of ours with files in the root and in a folder.
std::vector<std::uint8_t> made_disk() {
  std::vector<std::uint8_t> image = testing::blank(1440);
  Volume volume = testing::open_volume(image);
  EXPECT_TRUE(write_path(volume, "KEEP.BIN", std::string(1500, 'k')).ok());
  EXPECT_TRUE(write_path(volume, "Long Name Kept.txt", std::string(700, 'l')).ok());
  EXPECT_TRUE(write_path(volume, "dir/Inner file.txt", std::string(600, 'i')).ok());
  EXPECT_TRUE(write_path(volume, "dir/DESCRIPT.ION", "Inner file.txt x\r\n").ok());
  return image;
}

void expect_files_kept(std::vector<std::uint8_t>& image) {
  Volume volume = testing::open_volume(image);
  EXPECT_EQ(read_path(volume, "KEEP.BIN"), std::string(1500, 'k'));
  EXPECT_EQ(read_path(volume, "Long Name Kept.txt"), std::string(700, 'l'));
  EXPECT_EQ(read_path(volume, "dir/Inner file.txt"), std::string(600, 'i'));
  EXPECT_EQ(read_path(volume, "dir/DESCRIPT.ION"), "Inner file.txt x\r\n");
  EXPECT_EQ(volume.entries(Folder()).size(), 3u);
}

TEST(FatHalfMade, ClearsWhatACutOffChangeLeavesAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> cut_off;
    bool leaves_anything = true;
  };
  const std::vector<Case> cases = {
      {.name = "nothing left",
       .cut_off = [](std::vector<std::uint8_t>&) {},
       .leaves_anything = false},
      {.name = "clusters marked for data whose entry never came",
       .cut_off =
           [](std::vector<std::uint8_t>& image) {
             testing::set_fat(image, layout, unused_cluster, unused_cluster + 1);
             testing::set_fat(image, layout, unused_cluster + 1, end_of_chain);
           }},
      {.name = "only the first FAT written",
       .cut_off =
           [](std::vector<std::uint8_t>& image) {
             write_fat12_entry(std::span(image).subspan(layout.fat_offset(0)), unused_cluster,
                               end_of_chain);
           }},
      {.name = "long-name entries whose short entry was taken off first",
       .cut_off =
           [](std::vector<std::uint8_t>& image) {
             Volume volume = testing::open_volume(image);
             ASSERT_TRUE(write_path(volume, "Gone with a long name.txt", "gone").ok());
             testing::short_entry(image, layout, "GONEWI~1TXT").value()[entry::name] =
                 entry::deleted_mark;
           }},
      {.name = "a folder's long-name entries before a deleted short entry",
       .cut_off =
           [](std::vector<std::uint8_t>& image) {
             Volume volume = testing::open_volume(image);
             ASSERT_TRUE(write_path(volume, "dir/Another long one.txt", "x").ok());
             testing::short_entry(image, layout, "ANOTHE~1TXT").value()[entry::name] =
                 entry::deleted_mark;
           }},
      {.name = "an append linked on before the entry's new size",
       .cut_off =
           [](std::vector<std::uint8_t>& image) {
             Volume volume = testing::open_volume(image);
             const std::vector<std::uint32_t> chain =
                 testing::clusters_of(volume, layout, "KEEP.BIN");
             testing::set_fat(image, layout, chain.back(), unused_cluster);
             testing::set_fat(image, layout, unused_cluster, end_of_chain);
           }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = made_disk();
    const std::uint32_t free_before = testing::open_volume(image).free_clusters();
    c.cut_off(image);
    const std::vector<std::uint8_t> left = image;
    const Result<std::vector<WriteStep>> steps = clear_half_made(image);
    ASSERT_TRUE(steps.ok()) << steps.error();
    EXPECT_EQ(!steps->empty(), c.leaves_anything);
    for (const WriteStep& step : *steps) {
      EXPECT_EQ(step.kind, StepKind::metadata);
    }
    // The writes alone bring the image on its disk to what is cleared in memory.
    std::vector<std::uint8_t> on_disk = left;
    for (const WriteStep& step : *steps) {
      std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(step.offset), step.length,
                  on_disk.begin() + static_cast<std::ptrdiff_t>(step.offset));
    }
    EXPECT_EQ(on_disk, image);
    expect_files_kept(image);
    EXPECT_EQ(testing::open_volume(image).free_clusters(), free_before);
    EXPECT_TRUE(std::equal(image.begin() + static_cast<std::ptrdiff_t>(layout.fat_offset(0)),
                           image.begin() + static_cast<std::ptrdiff_t>(layout.fat_offset(1)),
                           image.begin() + static_cast<std::ptrdiff_t>(layout.fat_offset(1))));
    // Cleared once, nothing is left for a second time.
    const Result<std::vector<WriteStep>> again = clear_half_made(image);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->empty());
  }
}

TEST(FatHalfMade, LeavesADamagedVolumeAsItIs) {
  std::vector<std::uint8_t> image = made_disk();
  Volume volume = testing::open_volume(image);
  const std::vector<std::uint32_t> kept = testing::clusters_of(volume, layout, "KEEP.BIN");
  // Two files share a chain: no clearing can tell whose it is.
  put16(testing::short_entry(image, layout, "LONGNA~1TXT").value(), entry::first_cluster,
        static_cast<std::uint16_t>(kept.front()));
  const std::vector<std::uint8_t> before = image;
  EXPECT_EQ(clear_half_made(image).error(), EUCLEAN);
  EXPECT_EQ(image, before);
  std::vector<std::uint8_t> no_volume(1000, 0);
  EXPECT_EQ(clear_half_made(no_volume).error(), EINVAL);
}

}  // namespace
}  // namespace velm::fat
