// The drives over the real Linux platform.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drives/drive_mapping.h"
#include "drives/mounted_drive.h"
#include "os/linux_platform.h"
#include "support/disk_calls.h"
#include "support/process_environment.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

TEST(LinuxDrives, DriveMappedToDirectory) {
  ScratchDirectory scratch;
  const EnvironmentVariable drive("VELM_DRIVE_A", scratch.path());
  LinuxPlatform platform;
  EXPECT_EQ(resolve_mapping(platform, drive_mapping(platform, 'a')).value_or(""), scratch.path());
  scratch.write("source", "data");
  MountedDrive mounted(platform, platform, 'A');
  Result<std::unique_ptr<Disk>> disk = load_disk(mounted, 1);
  ASSERT_TRUE(disk.ok());
  const std::string source = scratch / "source";
  const FileStatus measured = platform.stat_path(source);
  EXPECT_TRUE(copy_in(**disk, {source, 4, {}, measured.modified_ns}, "FILE.TXT").ok());
  EXPECT_EQ(file_text(scratch / "FILE.TXT"), "data");
}

// A mounted block device of this machine, from its mount table: the device
// node and where it is mounted; empty when there is none to be had.
struct MountedDevice {
  std::string device;
  std::string mount_point;
  unsigned major_number = 0;
  unsigned minor_number = 0;
};

// Matches lines of the mount table to block device nodes by major and minor number, after checking
// that the mount point really lies on that device. With several matches the last one wins; without
// any, device stays empty, which callers test before use.
MountedDevice find_mounted_device() {
  DIR* stream = opendir("/dev");
  if (stream == nullptr) {
    return {};
  }
  std::vector<std::string> devices;
  while (const dirent* entry = readdir(stream)) {
    // The name is copied at once, since the entry belongs to the stream and the next readdir may
    // overwrite it.
    devices.push_back(std::string("/dev/") + entry->d_name);
  }
  closedir(stream);
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  MountedDevice found;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point;
    fields >> id >> parent >> numbers >> root >> point;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    // The table writes a space in a path as \040, so a mount point with a backslash cannot be used
    // as it stands and is skipped.
    if (std::sscanf(numbers.c_str(), "%u:%u", &major_number, &minor_number) != 2 ||
        point.find('\\') != std::string::npos) {
      continue;
    }
    struct stat at_point {};
    // A later mount can cover this point; stat then reports the covering device and the line is
    // dropped.
    if (stat(point.c_str(), &at_point) != 0 ||
        at_point.st_dev != makedev(major_number, minor_number)) {
      continue;
    }
    for (const std::string& device : devices) {
      struct stat node {};
      // st_rdev is the device the node stands for; st_dev would be the file system that holds the
      // node.
      if (stat(device.c_str(), &node) == 0 && S_ISBLK(node.st_mode) &&
          node.st_rdev == makedev(major_number, minor_number)) {
        found = {device, point, major_number, minor_number};
      }
    }
  }
  return found;
}

TEST(LinuxDrives, DriveMappedToAMountedBlockDevice) {
  const MountedDevice mounted = find_mounted_device();
  if (mounted.device.empty()) {
    GTEST_SKIP() << "no mounted block device with a node in /dev";
  }
  ScratchDirectory scratch;
  ASSERT_EQ(symlink(mounted.device.c_str(), (scratch / "drive-link").c_str()), 0);
  LinuxPlatform platform;
  struct Case {
    std::string name;
    std::string mapping;
  };
  const std::vector<Case> cases = {
      {"the device itself", mounted.device},
      {"the device reached through a link", scratch / "drive-link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentVariable drive("VELM_DRIVE_B", c.mapping);
    EXPECT_EQ(resolve_mapping(platform, drive_mapping(platform, 'B')).value_or(""),
              mounted.mount_point);
    MountedDrive mounted_drive(platform, platform, 'b');
    Result<std::unique_ptr<Disk>> disk = load_disk(mounted_drive, 1);
    ASSERT_TRUE(disk.ok());
    EXPECT_TRUE((*disk)->room().ok());
  }
}

// A mount table that lists the device at a directory that is not on it (a
// forged or stale line) does not send files there.
TEST(LinuxDrives, ListedMountPointOnAnotherDevice) {
  const MountedDevice mounted = find_mounted_device();
  if (mounted.device.empty()) {
    GTEST_SKIP() << "no mounted block device with a node in /dev";
  }
  // Shared memory is normally a tmpfs, which no block device backs, so the directory is then off
  // the mounted device.
  ScratchDirectory scratch(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
  struct stat directory {};
  ASSERT_EQ(stat(scratch.path().c_str(), &directory), 0);
  if (directory.st_dev == makedev(mounted.major_number, mounted.minor_number)) {
    GTEST_SKIP() << "the scratch directory is on that device";
  }
  // The line has the device's real numbers and node but gives the scratch directory as its mount
  // point, so only the directory's own device number can tell that it is wrong.
  scratch.write("mountinfo", "99 1 " + std::to_string(mounted.major_number) + ":" +
                                 std::to_string(mounted.minor_number) + " / " + scratch.path() +
                                 " rw - ext4 " + mounted.device + " rw\n");
  LinuxPlatform platform(scratch / "mountinfo");
  EXPECT_EQ(resolve_mapping(platform, mounted.device).error(), ENODEV);
  // No file of that name was written, so there is no mount table to read, and the lookup must end
  // in ENODEV too.
  LinuxPlatform unmounted(scratch / "no-mounts");
  EXPECT_EQ(resolve_mapping(unmounted, mounted.device).error(), ENODEV);
}

}  // namespace
}  // namespace velm
