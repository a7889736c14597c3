#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "fat/volume.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::open_volume;
using testing::read;
using testing::write;

// A plan (no data) takes the same clusters and entries as the writes it
// stands for and leaves the data area alone.
TEST(FatVolumePlan, TakesWhatWritingTakesAndTouchesNoData) {
  std::vector<std::uint8_t> written = blank(720);
  std::vector<std::uint8_t> planned = blank(720);
  Volume a = open_volume(written);
  Volume b = open_volume(planned);
  const std::pair<std::string, std::uint32_t> files[] = {
      {"A.TXT", 3000}, {"Second file.doc", 70000}, {"A.TXT", 5000}, {"EMPTY", 0}, {"C", 1}};
  for (const auto& [name, size] : files) {
    ASSERT_TRUE(
        a.write_file(name, size, testing::bytes(patterned_bytes(size, size)), testing::test_time)
            .ok());
    ASSERT_TRUE(b.write_file(name, size, {}, testing::test_time).ok());
    EXPECT_EQ(a.free_clusters(), b.free_clusters());
    EXPECT_EQ(a.free_root_entries(), b.free_root_entries());
  }
  for (const WriteStep& step : b.take_writes()) {
    EXPECT_EQ(step.kind, StepKind::metadata);
  }
  const Layout layout = layout_of(*floppy_format(720));
  const auto data = static_cast<std::ptrdiff_t>(layout.data_offset());
  EXPECT_TRUE(std::equal(written.begin(), written.begin() + data, planned.begin()));
  EXPECT_TRUE(std::all_of(planned.begin() + data, planned.end(), [](auto b) { return b == 0; }));
}

// Files come out contiguous: each write is one run of clusters, then the
// bytes of its FAT entries in each copy, then its directory entries.
TEST(FatVolumeWriteSteps, OneRunOfDataThenBothFatsThenTheEntries) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const Layout layout = layout_of(*floppy_format(1440));
  const auto fat = [&](std::uint32_t copy, std::uint64_t from, std::uint64_t to) {
    return WriteStep{
        .offset = layout.fat_offset(copy) + from, .length = to - from, .kind = StepKind::metadata};
  };
  const auto entries = [&](std::uint32_t first, std::uint32_t count) {
    return WriteStep{.offset = layout.root_offset() + first * 32,
                     .length = count * 32,
                     .kind = StepKind::metadata};
  };
  ASSERT_TRUE(write(volume, "FIRST.BIN", patterned_bytes(10 * 512 - 1, 1)).ok());
  EXPECT_EQ(volume.take_writes(),
            (std::vector<WriteStep>{
                {.offset = layout.cluster_offset(2), .length = 10 * 512, .kind = StepKind::data},
                fat(0, 3, 18),  // entries 2 to 11, pairs whole
                fat(1, 3, 18),
                entries(0, 1)}));
  ASSERT_TRUE(write(volume, "Second file.bin", patterned_bytes(3 * 512, 2)).ok());
  EXPECT_EQ(volume.take_writes(),
            (std::vector<WriteStep>{
                {.offset = layout.cluster_offset(12), .length = 3 * 512, .kind = StepKind::data},
                fat(0, 18, 24),  // entries 12 to 14
                fat(1, 18, 24),
                entries(1, 3)}));
}

}  // namespace
}  // namespace velm::fat
