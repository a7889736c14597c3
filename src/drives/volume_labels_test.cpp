// The labels of the disks a run makes: a series' new images and a dry run's
// planned disks get the same, and where a disk's number makes the label too
// long for FAT, both make that disk without one and say so.
#include "drives/volume_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drives/image_drive.h"
#include "drives/planned_drive.h"
#include "support/disk_calls.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

constexpr unsigned format_kb = 160;
constexpr std::size_t boot_label_offset = 43;  // the boot sector's volume label, 11 bytes

TEST(VolumeLabels, APlannedDiskAndANewImageAgreeOnEveryNumber) {
  struct Case {
    std::int64_t number = 0;
    std::string label;       // in the image's boot sector
    std::string not_formed;  // what the drives say of a label they could not give
    std::int64_t root_entries = 0;
  };
  const std::vector<Case> cases = {
      {.number = 1, .label = "ABCDEFGH1  ", .not_formed = "", .root_entries = 63},
      {.number = 999, .label = "ABCDEFGH999", .not_formed = "", .root_entries = 63},
      {.number = 1000, .label = "NO NAME    ", .not_formed = "ABCDEFGH1000", .root_entries = 64},
      {.number = 123456,
       .label = "NO NAME    ",
       .not_formed = "ABCDEFGH123456",
       .root_entries = 64},
  };
  const ImageName labels = label_pattern("ABCDEFGH%d").value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    FakePlatform platform;
    platform.add_directory("/img");
    ImageDrive series(platform, "/img/d%d.img", ImageName::parse("/img/d%d.img").value(),
                      ImageMedium::files, format_kb, labels);
    PlannedDrive plan(format_kb, labels);
    Result<std::unique_ptr<Disk>> made = load_disk(series, c.number);
    Result<std::unique_ptr<Disk>> planned = load_disk(plan, c.number);
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(planned.ok());
    EXPECT_EQ((*made)->facts().label_not_formed, c.not_formed);
    EXPECT_EQ((*planned)->facts().label_not_formed, c.not_formed);
    EXPECT_EQ((*made)->folder_room(root_folder).longest_free_run, c.root_entries);
    EXPECT_EQ((*planned)->folder_room(root_folder), (*made)->folder_room(root_folder));
    EXPECT_EQ((*made)->room().value().free_clusters, (*planned)->room().value().free_clusters);
    EXPECT_EQ((*made)->finish().ok(), true);
    const std::string image =
        platform.contents("/img/d" + std::to_string(c.number) + ".img").value_or("");
    EXPECT_EQ(image.substr(boot_label_offset, 11), c.label);
  }
}

// An image that is there already keeps what it has: no label is missed.
TEST(VolumeLabels, AnExistingImageIsNotMadeAndMissesNoLabel) {
  FakePlatform platform;
  platform.add_directory("/img");
  const ImageName labels = label_pattern("ABCDEFGH%d").value();
  {
    ImageDrive maker(platform, "/img/d%d.img", ImageName::parse("/img/d%d.img").value(),
                     ImageMedium::files, format_kb);
    Result<std::unique_ptr<Disk>> made = load_disk(maker, 1000);
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE((*made)->finish().ok());
  }
  ImageDrive series(platform, "/img/d%d.img", ImageName::parse("/img/d%d.img").value(),
                    ImageMedium::files, format_kb, labels);
  Result<std::unique_ptr<Disk>> disk = load_disk(series, 1000);
  ASSERT_TRUE(disk.ok());
  EXPECT_EQ((*disk)->facts().label_not_formed, "");
}

}  // namespace
}  // namespace velm
