#include "drives/drive_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "drives/mounted_drive.h"
#include "fake_platform.h"

namespace velm {
namespace {

TEST(Drives, Resolution) {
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
       "proc /proc proc rw 0 0\n/dev/sdx /media/disk vfat rw 0 0\n",
       'A',
       0,
       "/media/disk",
       "/dev/sdx"},
      {"mount point with escaped blank",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       "/dev/sdx /media/my\\040disk\\011tab vfat rw 0 0\n",
       'A',
       0,
       "/media/my disk\ttab",
       "/dev/sdx"},
      {"escaped backslash in mount point",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       "/dev/sdx /media/a\\134b vfat rw 0 0\n",
       'A',
       0,
       "/media/a\\b",
       "/dev/sdx"},
      {"latest of two mounts",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       "/dev/sdx /media/old vfat rw 0 0\n/dev/sdy /media/other vfat rw 0 0\n/dev/sdx /media/new "
       "vfat rw 0 0",
       'A',
       0,
       "/media/new",
       "/dev/sdx"},
      {"device listed under another name",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       "/dev/disk/by-id/usb-floppy /media/alias vfat rw 0 0\n",
       'A',
       0,
       "/media/alias",
       "/dev/sdx"},
      {"device not mounted",
       {{"VELM_DRIVE_A", "/dev/sdx"}},
       "/dev/sdy /media/other vfat rw 0 0\n",
       'A',
       ENODEV,
       "",
       "/dev/sdx"},
      {"unset A is /dev/fd0",
       {},
       "/dev/fd0 /media/fd0 vfat rw 0 0\n",
       'A',
       0,
       "/media/fd0",
       "/dev/fd0"},
      {"unset B is /dev/fd1",
       {},
       "/dev/fd1 /media/fd1 vfat rw 0 0\n",
       'b',
       0,
       "/media/fd1",
       "/dev/fd1"},
      {"empty variable counts as unset",
       {{"VELM_DRIVE_B", ""}},
       "/dev/fd1 /media/fd1 vfat rw 0 0\n",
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
    if (!c.directory.empty()) {
      platform.add_directory(c.directory);
    }
    const std::string mapping = drive_mapping(platform, c.letter);
    EXPECT_EQ(mapping, c.mapping);
    const Result<std::string> directory = resolve_mapping(platform, mapping);
    EXPECT_EQ(directory.error(), c.error);
    EXPECT_EQ(directory.value_or(""), c.directory);
    MountedDrive drive(platform, c.letter);
    EXPECT_EQ(drive.mapping(), c.mapping);
    EXPECT_EQ(drive.load_disk(1).error(), c.error);
  }
}

TEST(Drives, DiskMountedAfterTheFirstQueryIsFound) {
  FakePlatform platform;
  platform.env["VELM_DRIVE_A"] = "/dev/sdx";
  platform.block_devices["/dev/sdx"] = 0x0801;
  MountedDrive drive(platform, 'A');
  EXPECT_EQ(drive.load_disk(1).error(), ENODEV);
  platform.mounts = "/dev/sdx /media/disk vfat rw 0 0\n";
  platform.add_floppy('B', "/media/disk", 512, 2847);  // the geometry of the disk mounted there
  const Result<DiskRoom> room = drive.query_room();
  ASSERT_TRUE(room.ok());
  EXPECT_EQ(room->bytes_per_cluster, 512u);
  EXPECT_EQ(room->free_clusters, 2847u);
}

}  // namespace
}  // namespace velm
