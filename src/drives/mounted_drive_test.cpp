#include "drives/mounted_drive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/disk_calls.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

// Files land in the root of the drive's directory, however its mapping is spelled.
TEST(MountedDrive, FilesAndEntriesGoIntoTheDriveDirectory) {
  struct Case {
    const char* name;
    char letter;
    std::string mapping;
  };
  for (const Case& c :
       {Case{"drive A", 'A', "/media/a"}, Case{"lower-case letter", 'a', "/media/a"},
        Case{"drive B, trailing slash", 'B', "/media/b/"}}) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.add_file("/src/MAIN.C", "main");
    platform.add_directory(c.mapping);
    platform.env[std::string("VELM_DRIVE_") + static_cast<char>(c.letter & ~0x20)] = c.mapping;
    MountedDrive drive(platform, platform, c.letter);
    EXPECT_EQ(drive.arrival(1).kind, DiskArrival::inserted_by_user);
    Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
    ASSERT_TRUE(disk.ok());
    EXPECT_TRUE(put_line(**disk, "MAIN.C the program").ok());
    EXPECT_TRUE(copy_in(**disk, {"/src/MAIN.C", 4}, "MAIN.C").ok());
    EXPECT_TRUE((*disk)->finish().ok());
    const std::string root = platform.absolute(c.mapping);
    EXPECT_EQ(platform.files_in(root), (std::vector<std::string>{"DESCRIPT.ION", "MAIN.C"}));
    EXPECT_EQ(platform.contents(root + "/DESCRIPT.ION"), "MAIN.C the program\r\n");
    EXPECT_EQ(platform.contents(root + "/MAIN.C"), "main");
  }
}

// Every operation looks at the mapping again: a drive that maps to nothing
// gives no disk, and a device unmounted after its disk loaded refuses every
// operation; nothing is written anywhere.
TEST(MountedDrive, DriveThatMapsToNothing) {
  FakePlatform platform;
  platform.add_file("/src/MAIN.C", "main");
  platform.env["VELM_DRIVE_B"] = "/dev/fd1";
  platform.block_devices["/dev/fd1"] = 0x0201;
  MountedDrive drive(platform, platform, 'B');
  EXPECT_EQ(drive.mapping(), "/dev/fd1");
  EXPECT_EQ(load_disk(drive, 1).error(), ENODEV);
  platform.add_directory("/media/fd1");
  platform.mounts = mountinfo_line(36, 0x0201, "/media/fd1", "/dev/fd1");
  platform.mount_devices["/media/fd1"] = 0x0201;
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
  ASSERT_TRUE(disk.ok());
  platform.mounts.clear();
  EXPECT_EQ(put_line(**disk, "MAIN.C x").error(), ENODEV);
  EXPECT_EQ(copy_in(**disk, {"/src/MAIN.C", 4}, "MAIN.C").error(), ENODEV);
  EXPECT_EQ((*disk)->room().error(), ENODEV);
  EXPECT_EQ(platform.files.size(), 1u);
}

TEST(MountedDrive, RoomOfTheMountedDisk) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 1024, 713);
  platform.add_file("/mnt/a/OLD.DAT", std::string(3000, 'o'));
  MountedDrive drive(platform, platform, 'A');
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
  ASSERT_TRUE(disk.ok());
  const Result<Room> room = (*disk)->room();
  ASSERT_TRUE(room.ok());
  EXPECT_EQ(room->unit, 1024u);
  EXPECT_EQ(room->free_clusters, 710);
}

// A source that is the target itself is left as it is and counts as copied.
TEST(MountedDrive, SourceThatIsTheTarget) {
  FakePlatform platform;
  platform.add_file("/disk/MAIN.C", "main");
  platform.env["VELM_DRIVE_A"] = "/disk";
  platform.failing_copies["/disk/MAIN.C"] = EIO;  // a copy onto itself would fail
  MountedDrive drive(platform, platform, 'A');
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
  ASSERT_TRUE(disk.ok());
  EXPECT_TRUE(copy_in(**disk, {"/disk/MAIN.C", 4}, "MAIN.C").ok());
  EXPECT_TRUE(copy_in(**disk, {"/disk/./MAIN.C", 4}, "MAIN.C").ok());
  EXPECT_EQ(platform.contents("/disk/MAIN.C"), "main");
}

}  // namespace
}  // namespace velm
