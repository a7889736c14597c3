// The drives over the real Linux platform.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "drives/drive_mapping.h"
#include "drives/mounted_drive.h"
#include "os/linux_platform.h"
#include "process_environment.h"
#include "scratch_directory.h"

namespace velm {
namespace {

TEST(LinuxDrives, DriveMappedToDirectory) {
  ScratchDirectory scratch;
  const EnvironmentVariable drive("VELM_DRIVE_A", scratch.path());
  LinuxPlatform platform;
  EXPECT_EQ(resolve_mapping(platform, drive_mapping(platform, 'a')).value_or(""), scratch.path());
  scratch.write("source", "data");
  MountedDrive mounted(platform, 'A');
  EXPECT_TRUE(mounted.load_disk(1).ok());
  EXPECT_TRUE(mounted.copy_in(scratch / "source", "FILE.TXT", 4).ok());
  EXPECT_EQ(file_text(scratch / "FILE.TXT"), "data");
}

TEST(LinuxDrives, DriveMappedToBlockDeviceInMountTable) {
  ScratchDirectory scratch;
  const std::string device = find_block_device(scratch);
  if (device.empty()) {
    GTEST_SKIP() << "no block device node available";
  }
  const std::string mount_point = scratch / "floppy disk";
  ASSERT_EQ(mkdir(mount_point.c_str(), 0700), 0);
  scratch.write("mounts", "proc /proc proc rw 0 0\n" + device + " " + scratch.path() +
                              "/floppy\\040disk vfat rw 0 0\n");
  ASSERT_EQ(symlink(device.c_str(), (scratch / "drive-link").c_str()), 0);
  LinuxPlatform platform(scratch / "mounts");

  struct Case {
    std::string name;
    std::string mapping;
  };
  const std::vector<Case> cases = {
      {"device named as in the table", device},
      {"device reached through a link", scratch / "drive-link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentVariable drive("VELM_DRIVE_B", c.mapping);
    EXPECT_EQ(resolve_mapping(platform, drive_mapping(platform, 'B')).value_or(""), mount_point);
    EXPECT_TRUE(MountedDrive(platform, 'b').query_room().ok());
  }

  const EnvironmentVariable drive("VELM_DRIVE_B", device);
  LinuxPlatform unmounted(scratch / "no-mounts");
  EXPECT_EQ(resolve_mapping(unmounted, device).error(), ENODEV);
  EXPECT_EQ(MountedDrive(unmounted, 'B').query_room().error(), ENODEV);
}

}  // namespace
}  // namespace velm
