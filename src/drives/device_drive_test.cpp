// A block device the system has not mounted, filled as a floppy image,
// against the in-memory machine.
#include "drives/device_drive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "fat/geometry.h"
#include "support/device_machine.h"
#include "support/disk_calls.h"
#include "support/volume_testing.h"

namespace velm {
namespace {

using namespace device_machine;

// The boot sector, the FATs and the root directory are written with the
// signals that end a run held, so that none cuts them halfway; the files'
// data is not, and nothing is left held.
TEST(RawDeviceSignals, MetadataIsWrittenWithSignalsHeld) {
  FakePlatform platform = machine();
  DeviceDrive drive(platform, 'A', format_kb);
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
  ASSERT_TRUE(disk.ok());
  ASSERT_TRUE(put_line(**disk, "MAIN.C the program").ok());
  ASSERT_TRUE(copy_in(**disk, {"/src/MAIN.C", 4}, "MAIN.C").ok());
  ASSERT_TRUE((*disk)->finish().ok());
  const std::uint64_t data_start =
      std::uint64_t{fat::data_start_sector(*fat::floppy_format(format_kb))} * fat::sector_bytes;
  ASSERT_FALSE(platform.writes.empty());
  for (const FakePlatform::Write& write : platform.writes) {
    SCOPED_TRACE(write.offset);
    EXPECT_EQ(write.path, device);
    EXPECT_EQ(write.signals_held, write.offset < data_start);
  }
  EXPECT_FALSE(platform.signals_held);
}

// A floppy is slow: each piece of a copy that someone watches is sent on to
// the device as it comes, the one before it waited for; an image file is the
// host's, and a copy nobody watches is, flushed at the end only.
TEST(RawDevice, EachPieceOfAWatchedCopyGoesOnToTheDevice) {
  class Watching final : public CopyProgress {
   public:
    void copied(std::uint64_t) override {}
  };
  Watching watching;
  constexpr std::uint64_t piece = 64 * 1024;
  const std::string big(2 * piece + 100, 'b');
  FakePlatform platform = machine();
  platform.add_file("/src/BIG.BIN", big);
  DeviceDrive drive(platform, 'A', format_kb);
  drive.report_copies_to(watching);
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
  ASSERT_TRUE(disk.ok());
  ASSERT_TRUE(copy_in(**disk, {"/src/BIG.BIN", big.size()}, "BIG.BIN").ok());
  ASSERT_EQ(platform.flushes.size(), 5u);
  const std::uint64_t first = platform.flushes[0].offset;  // the first cluster of the file
  using Flush = FakePlatform::Flush;
  EXPECT_EQ(platform.flushes,
            (std::vector<Flush>{{device, first, piece, RangeFlush::start},
                                {device, first + piece, piece, RangeFlush::start},
                                {device, first, piece, RangeFlush::finish},
                                {device, first + 2 * piece, 100, RangeFlush::start},
                                {device, first + piece, piece, RangeFlush::finish}}));

  FakePlatform unwatched = machine();
  unwatched.add_file("/src/BIG.BIN", big);
  DeviceDrive unwatched_drive(unwatched, 'A', format_kb);
  Result<std::unique_ptr<Disk>> unwatched_disk = load_disk(unwatched_drive, 1);
  ASSERT_TRUE(unwatched_disk.ok());
  ASSERT_TRUE(copy_in(**unwatched_disk, {"/src/BIG.BIN", big.size()}, "BIG.BIN").ok());
  EXPECT_TRUE(unwatched.flushes.empty());

  FakePlatform files;
  files.add_file("/src/BIG.BIN", big);
  files.add_directory("/img");
  ImageDrive image(files, "/img/floppy.img", ImageName::single("/img/floppy.img"),
                   ImageMedium::files, format_kb);
  image.report_copies_to(watching);
  Result<std::unique_ptr<Disk>> image_disk = load_disk(image, 1);
  ASSERT_TRUE(image_disk.ok());
  ASSERT_TRUE(copy_in(**image_disk, {"/src/BIG.BIN", big.size()}, "BIG.BIN").ok());
  EXPECT_TRUE(files.flushes.empty());
  EXPECT_EQ(files.copy_pieces, (std::vector<std::uint64_t>{piece, piece, 100}));
}

// The device is looked at again for every disk: mounted, its disk is filled
// through the mount point; not mounted, it is written as an image.
TEST(DeviceDrive, EachDiskGoesTheWayTheDeviceIsNow) {
  FakePlatform platform;
  platform.add_file("/src/MAIN.C", "main");
  platform.env["VELM_DRIVE_A"] = "/dev/sdx";
  platform.block_devices["/dev/sdx"] = 0x0801;
  const std::vector<std::uint8_t> blank = fat::testing::blank(1440);
  platform.device_contents["/dev/sdx"] = std::string(blank.begin(), blank.end());
  platform.add_directory("/media/disk");
  FakeFloppy& disk = platform.floppies["/media/disk"];
  disk.cluster_bytes = 1024;
  disk.clusters = 713;
  const auto mount = [&](bool mounted) {
    platform.mounts = mounted ? mountinfo_line(21, 0x0801, "/media/disk", "/dev/sdx") : "";
    platform.mount_devices["/media/disk"] = mounted ? 0x0801 : 0;
    if (mounted) {
      platform.mounted_devices.insert("/dev/sdx");
    } else {
      platform.mounted_devices.erase("/dev/sdx");
    }
  };
  DeviceDrive drive(platform, 'A', 1440);
  const auto fill = [&](std::int64_t number) -> Result<Room> {
    Result<std::unique_ptr<Disk>> loaded = load_disk(drive, number);
    if (!loaded) {
      return fail(loaded.error());
    }
    Result<Room> room = (*loaded)->room();
    if (room) {
      EXPECT_TRUE(put_line(**loaded, "MAIN.C disk " + std::to_string(number)).ok());
      EXPECT_TRUE(copy_in(**loaded, {"/src/MAIN.C", 4}, "MAIN.C").ok());
      EXPECT_TRUE((*loaded)->finish().ok());
    }
    return room;
  };

  mount(false);
  const Result<Room> first = fill(1);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->unit, 512u);
  EXPECT_EQ(first->free_clusters, 2847);

  mount(true);
  const Result<Room> second = fill(2);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->unit, 1024u);
  EXPECT_EQ(second->free_clusters, 713);
  EXPECT_EQ(platform.contents("/media/disk/MAIN.C"), "main");
  EXPECT_EQ(platform.contents("/media/disk/DESCRIPT.ION"), "MAIN.C disk 2\r\n");

  mount(false);
  const Result<Room> third = fill(3);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->free_clusters, 2845u);  // the list and MAIN.C of the first disk

  std::string& image = platform.device_contents["/dev/sdx"];
  const fat::Volume volume = fat::testing::open_volume(
      std::span(reinterpret_cast<std::uint8_t*>(image.data()), image.size()));
  EXPECT_EQ(fat::testing::read(volume, "MAIN.C"), "main");
  // The line of MAIN.C put on the first disk is the line of the third.
  EXPECT_EQ(fat::testing::read(volume, "DESCRIPT.ION"), "MAIN.C disk 3\r\n");
}

}  // namespace
}  // namespace velm
