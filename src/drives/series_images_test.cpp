// The images of a series that are there, and the drives that go on from
// them: a run's, which clears what a cut-off run left, and a plan's, which
// reads them and writes nothing.
#include "drives/series_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drives/continued_plan_drive.h"
#include "drives/image_drive.h"
#include "fat/fat12.h"
#include "fat/layout.h"
#include "support/disk_calls.h"
#include "support/fake_platform.h"
#include "support/volume_testing.h"

namespace velm {
namespace {

std::string blank_image() {
  const std::vector<std::uint8_t> bytes = fat::testing::blank(1440);
  return {bytes.begin(), bytes.end()};
}

TEST(SeriesImages, TheImagesThereInNumberOrder) {
  FakePlatform platform;
  platform.cwd = "/work";
  for (const char* name :
       {"/work/d10.img", "/work/d3.img", "/work/d1.img", "/work/other.img", "/work/d0.img",
        "/work/s2/disk.img", "/work/s12/disk.img", "/work/s5/other.img"}) {
    platform.add_file(name, "");
  }
  platform.add_directory("/work/d2.img");
  platform.add_directory("/work/s7");
  struct Case {
    const char* pattern;
    std::vector<std::int64_t> numbers;
  };
  const std::vector<Case> cases = {
      {.pattern = "d%d.img", .numbers = {1, 3, 10}},
      {.pattern = "/work/d%d.img", .numbers = {1, 3, 10}},
      {.pattern = "./d%d.img", .numbers = {1, 3, 10}},
      {.pattern = "d%02d.img", .numbers = {10}},
      {.pattern = "s%d/disk.img", .numbers = {2, 12}},
      {.pattern = "d1.img", .numbers = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(existing_series_images(platform, ImageName::parse(c.pattern).value()), c.numbers);
  }
}

class ContinuedSeries : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_directory("/work");
    platform.cwd = "/work";
    // An image a run was cut off on: clusters marked for a copy that never got its entry.
    std::string image = blank_image();
    std::vector<std::uint8_t> bytes(image.begin(), image.end());
    const fat::Layout layout = fat::read_layout(bytes).value();
    fat::testing::set_fat(bytes, layout, 100, fat::end_of_chain);
    platform.add_file("/work/d1.img", std::string(bytes.begin(), bytes.end()));
  }
  std::uint64_t free_clusters(Drive& drive, std::int64_t number) {
    std::unique_ptr<Disk> disk = load_disk(drive, number).value();
    const Room room = disk->room().value();
    EXPECT_TRUE(disk->finish());
    return static_cast<std::uint64_t>(room.free_clusters);
  }

  FakePlatform platform;
};

TEST_F(ContinuedSeries, ARunClearsWhatACutOffRunLeftOnEachImageThere) {
  ImageDrive plain(platform, "d%d.img", ImageName::parse("/work/d%d.img").value(),
                   ImageMedium::files, 1440);
  EXPECT_EQ(free_clusters(plain, 1), 2846u);
  ImageDrive continued(platform, "d%d.img", ImageName::parse("/work/d%d.img").value(),
                       ImageMedium::files, 1440);
  continued.clear_half_made();
  EXPECT_EQ(free_clusters(continued, 1), 2847u);
  EXPECT_EQ(free_clusters(plain, 1), 2847u) << "the clearing is on the image";
}

TEST_F(ContinuedSeries, APlanReadsTheImagesThereAndChangesThemInMemoryOnly) {
  const std::string before = *platform.contents("/work/d1.img");
  platform.add_file("/src/a.bin", std::string(5000, 'a'));
  ContinuedPlanDrive drive(platform, "d%d.img", ImageName::parse("/work/d%d.img").value(), 720);
  EXPECT_EQ(drive.arrival(1).kind, DiskArrival::series_image);
  EXPECT_EQ(drive.arrival(1).image, "/work/d1.img");
  EXPECT_EQ(drive.arrival(2).kind, DiskArrival::planned);
  EXPECT_EQ(drive.arrival(2).format_kb, 720u);
  {
    std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
    EXPECT_EQ(disk->room()->free_clusters, 2847) << "cleared in memory";
    EXPECT_FALSE(disk->facts().of_run_format);
    ASSERT_TRUE(copy_in(*disk, {"/src/a.bin", 5000}, "A.BIN"));
    ASSERT_TRUE(disk->finish());
  }
  std::unique_ptr<Disk> again = load_disk(drive, 1).value();
  EXPECT_EQ(again->room()->free_clusters, 2847 - 10) << "what was planned stays planned";
  EXPECT_EQ(load_disk(drive, 2).value()->room()->free_clusters, 713);
  EXPECT_EQ(platform.contents("/work/d1.img"), before);
  EXPECT_TRUE(platform.writes.empty());
}

}  // namespace
}  // namespace velm
