#include "drives/drive_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "drives/mounted_drive.h"
#include "support/disk_calls.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

TEST(Drives, Resolution) {
  // /dev/sdx is 8:1, /dev/sdy 8:2, /dev/fd0 2:0, /dev/fd1 2:1.
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::string mounts;
    char letter;
    int error;
    std::string directory;
    std::string mapping;
  };
  const std::vector<Case> cases = {
      {"directory",
       {{"VELM_DRIVE_A", "/media/floppy"}},
       "",
       'a',
       0,
       "/media/floppy",
       "/media/floppy"},
      {"drive B directory", {{"VELM_DRIVE_B", "/media/b"}}, "", 'B', 0, "/media/b", "/media/b"},
      {"block device in the mount table",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       mountinfo_line(20, 0x0003, "/proc", "proc") +
           mountinfo_line(21, 0x0801, "/media/disk", "/dev/sdx"),
       'A',
       0,
       "/media/disk",
       "/dev/sdx"},
      {"mount point with escaped blank and tab",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       mountinfo_line(21, 0x0801, "/media/my\\040disk\\011tab", "/dev/sdx"),
       'A',
       0,
       "/media/my disk\ttab",
       "/dev/sdx"},
      {"escaped backslash in mount point",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       mountinfo_line(21, 0x0801, "/media/a\\134b", "/dev/sdx"),
       'A',
       0,
       "/media/a\\b",
       "/dev/sdx"},
      {"latest of two mounts",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       mountinfo_line(21, 0x0801, "/media/old", "/dev/sdx") +
           mountinfo_line(22, 0x0802, "/media/other", "/dev/sdy") +
           mountinfo_line(23, 0x0801, "/media/new", "/dev/sdx"),
       'A',
       0,
       "/media/new",
       "/dev/sdx"},
      {"device listed under another name",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       mountinfo_line(21, 0x0801, "/media/alias", "/dev/disk/by-id/usb-floppy"),
       'A',
       0,
       "/media/alias",
       "/dev/sdx"},
      {"a mount whose source only says the device's name",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       mountinfo_line(21, 0x0034, "/home/mallory/fuse", "/dev/sdx"),
       'A',
       ENODEV,
       "",
       "/dev/sdx"},
      {"device not mounted",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       mountinfo_line(22, 0x0802, "/media/other", "/dev/sdy"),
       'A',
       ENODEV,
       "",
       "/dev/sdx"},
      {"unset A is /dev/fd0",
       {},
       mountinfo_line(21, 0x0200, "/media/fd0", "/dev/fd0"),
       'A',
       0,
       "/media/fd0",
       "/dev/fd0"},
      {"unset B is /dev/fd1",
       {},
       mountinfo_line(21, 0x0201, "/media/fd1", "/dev/fd1"),
       'b',
       0,
       "/media/fd1",
       "/dev/fd1"},
      {"empty variable counts as unset",
       {{"VELM_DRIVE_B", ""}},
       mountinfo_line(21, 0x0201, "/media/fd1", "/dev/fd1"),
       'B',
       0,
       "/media/fd1",
       "/dev/fd1"},
      {"mapping does not exist", {{"VELM_DRIVE_A", "/nowhere"}}, "", 'A', ENOENT, "", "/nowhere"},
      {"mapping is a file",
       {{"VELM_DRIVE_A", "/home/user/file"}},
       "",
       'A',
       ENOTDIR,
       "",
       "/home/user/file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.env = c.env;
    platform.mounts = c.mounts;
    platform.add_directory("/media/floppy");
    platform.add_directory("/media/b");
    platform.add_file("/home/user/file", "x");
    platform.block_devices = {{"/dev/sdx", 0x0801},
                              {"/dev/sdy", 0x0802},
                              {"/dev/disk/by-id/usb-floppy", 0x0801},
                              {"/dev/fd0", 0x0200},
                              {"/dev/fd1", 0x0201}};
    // What stat reports for each mount point: the device mounted there.
    platform.mount_devices = {{"/media/disk", 0x0801},  {"/media/my disk\ttab", 0x0801},
                              {"/media/a\\b", 0x0801},  {"/media/new", 0x0801},
                              {"/media/alias", 0x0801}, {"/media/fd0", 0x0200},
                              {"/media/fd1", 0x0201},   {"/media/old", 0x0801}};
    if (!c.directory.empty()) {
      platform.add_directory(c.directory);
    }
    const std::string mapping = drive_mapping(platform, c.letter);
    EXPECT_EQ(mapping, c.mapping);
    const Result<std::string> directory = resolve_mapping(platform, mapping);
    EXPECT_EQ(directory.error(), c.error);
    EXPECT_EQ(directory.value_or(""), c.directory);
    MountedDrive drive(platform, platform, c.letter);
    EXPECT_EQ(drive.mapping(), c.mapping);
    EXPECT_EQ(load_disk(drive, 1).error(), c.error);
  }
}

// The mount table says where the device is mounted; the mount point, looked
// at once, must be on that device.
TEST(Drives, MountPointThatIsNotOnTheDevice) {
  FakePlatform platform;
  platform.env["VELM_DRIVE_A"] = "/dev/sdx";
  platform.block_devices["/dev/sdx"] = 0x0801;
  platform.add_directory("/media/disk");
  platform.mounts = mountinfo_line(21, 0x0801, "/media/disk", "/dev/sdx");
  // The line matches by number, but stat has not been told that the mount point is on 8:1, so the
  // entry must not be accepted.
  EXPECT_EQ(resolve_mapping(platform, "/dev/sdx").error(), ENODEV);
  platform.mount_devices["/media/disk"] = 0x0801;
  EXPECT_EQ(resolve_mapping(platform, "/dev/sdx").value_or(""), "/media/disk");
}

TEST(Drives, DiskMountedAfterTheFirstQueryIsFound) {
  FakePlatform platform;
  platform.env["VELM_DRIVE_A"] = "/dev/sdx";
  platform.block_devices["/dev/sdx"] = 0x0801;
  MountedDrive drive(platform, platform, 'A');
  EXPECT_EQ(load_disk(drive, 1).error(), ENODEV);
  platform.mounts = mountinfo_line(21, 0x0801, "/media/disk", "/dev/sdx");
  platform.mount_devices["/media/disk"] = 0x0801;
  platform.add_floppy('B', "/media/disk", 512, 2847);  // the geometry of the disk mounted there
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
  ASSERT_TRUE(disk.ok());
  const Result<Room> room = (*disk)->room();
  ASSERT_TRUE(room.ok());
  EXPECT_EQ(room->unit, 512u);
  EXPECT_EQ(room->free_clusters, 2847);
}

}  // namespace
}  // namespace velm
