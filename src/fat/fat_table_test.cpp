// The FAT in memory and in each copy of the image: what is set or linked
// reads back from every copy and from a table read again, and a copy that
// differed from the first keeps its other entries.
#include "fat/fat_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fat/fat12.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

std::span<const std::uint8_t> copy_of(const std::vector<std::uint8_t>& image, const Layout& layout,
                                      std::uint32_t copy) {
  return std::span<const std::uint8_t>(image).subspan(layout.fat_offset(copy),
                                                      std::size_t{layout.sectors_per_fat} * 512);
}

TEST(FatTable, WhatIsSetOrLinkedReadsBackFromEachCopyAndAgain) {
  for (const unsigned kb : {160u, 360u, 720u, 1440u}) {  // 360: an even number of entries
    SCOPED_TRACE(kb);
    std::vector<std::uint8_t> image = testing::blank(kb);
    const Layout layout = layout_of(*floppy_format(kb));
    FatTable fat(image, layout);
    std::mt19937 random(kb);
    const std::uint32_t last = first_cluster + layout.clusters - 1;
    std::uniform_int_distribution<std::uint32_t> cluster(first_cluster, last);
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint32_t> chain;
      if (round % 3 == 0) {
        fat.set(cluster(random), static_cast<std::uint16_t>(random() % 0x1000));
      } else {
        // A run, the last cluster of the table included now and then, or
        // scattered clusters.
        const std::uint32_t from = round % 5 == 0 ? last - 2 : cluster(random);
        for (std::uint32_t c = from; c <= last && chain.size() < 9; c += 1 + (round % 2) * 7) {
          chain.push_back(c);
        }
        fat.link(chain);
      }
      std::uint32_t free = 0;
      for (std::uint32_t n = first_cluster; n <= last; ++n) {
        free += fat.entry(n) == free_cluster ? 1 : 0;
        for (std::uint32_t copy = 0; copy < layout.fat_count; ++copy) {
          ASSERT_EQ(read_fat12_entry(copy_of(image, layout, copy), n), fat.entry(n))
              << "round " << round << " entry " << n << " copy " << copy;
        }
      }
      ASSERT_EQ(fat.free_count(), free);
      // A table read from the image again holds the same.
      const FatTable read(image, layout);
      ASSERT_EQ(read.free_count(), free);
      for (std::uint32_t n = 0; n <= last; ++n) {
        ASSERT_EQ(read.entry(n), fat.entry(n)) << "round " << round << " entry " << n;
      }
    }
  }
}

TEST(FatTable, ACopyThatDifferedKeepsItsOtherEntries) {
  std::vector<std::uint8_t> image = testing::blank(1440);
  const Layout layout = layout_of(*floppy_format(1440));
  // The second copy says clusters 11 and 20 are in use; the first does not.
  const std::span<std::uint8_t> second =
      std::span<std::uint8_t>(image).subspan(layout.fat_offset(1));
  write_fat12_entry(second, 11, end_of_chain);
  write_fat12_entry(second, 20, end_of_chain);
  FatTable fat(image, layout);
  const std::vector<std::uint32_t> chain = {10, 12, 21};
  fat.link(chain);
  const std::vector<std::uint8_t> after = image;
  for (const std::uint32_t copy : {0u, 1u}) {
    SCOPED_TRACE(copy);
    const std::span<const std::uint8_t> table = copy_of(after, layout, copy);
    EXPECT_EQ(read_fat12_entry(table, 10), 12);
    EXPECT_EQ(read_fat12_entry(table, 12), 21);
    EXPECT_EQ(read_fat12_entry(table, 21), end_of_chain);
    EXPECT_EQ(read_fat12_entry(table, 11), copy == 0 ? free_cluster : end_of_chain);
    EXPECT_EQ(read_fat12_entry(table, 20), copy == 0 ? free_cluster : end_of_chain);
  }
}

}  // namespace
}  // namespace velm::fat
