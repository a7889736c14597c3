// The Linux platform's primitives on an open file: image files and block
// devices opened under a lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/child_process_test_helpers.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

// This is exactly 2,880 sectors of 512 bytes. A loop device counts in whole sectors, so its
// reported size can equal the backing file's only for such a multiple.
constexpr std::uint64_t floppy_bytes = 1'474'560;

// Each case prepares the path, opens it, and compares the error, where 0 stands for success. A
// successful open is then checked for its status, its close-on-exec flag and how long its lock
// lasts.
TEST(LinuxHandles, OpenLocked) {
  // What is at the path before the platform opens it.
  enum class Before { nothing, file, file_locked_elsewhere, link_to_file, directory };
  struct Case {
    const char* name = "";
    Before before = Before::nothing;
    OpenMode mode = OpenMode::existing;
    int error = 0;
  };
  const std::vector<Case> cases = {
      {.name = "existing file", .before = Before::file},
      {.name = "missing file", .error = ENOENT},
      {.name = "new file", .mode = OpenMode::create_new},
      {.name = "new file that is there",
       .before = Before::file,
       .mode = OpenMode::create_new,
       .error = EEXIST},
      {.name = "locked through another descriptor",
       .before = Before::file_locked_elsewhere,
       .error = EAGAIN},
      {.name = "a link to an image is followed", .before = Before::link_to_file},
      {.name = "a new image is never made through a link",
       .before = Before::link_to_file,
       .mode = OpenMode::create_new,
       .error = EEXIST},
      {.name = "directory", .before = Before::directory, .error = EISDIR},
  };
  // The mask belongs to the whole process, so it is fixed here and put back after the loop. Under
  // 022 a file requested as 0666 or as 0644 comes out as 0644, the mode expected of a new image.
  const mode_t old_mask = umask(022);
  LinuxPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string path = scratch / "disk.img";
    // Set only when a regular file can be reached through the path; a new file leaves it unset,
    // and its expected size is then 0.
    std::optional<std::string> contents;
    int holder = -1;
    switch (c.before) {
      case Before::nothing:
        break;
      case Before::file:
      case Before::file_locked_elsewhere:
        contents = "image contents";
        scratch.write("disk.img", *contents);
        break;
      case Before::link_to_file:
        contents = "linked image";
        scratch.write("other.img", *contents);
        ASSERT_EQ(symlink("other.img", path.c_str()), 0);
        break;
      case Before::directory:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        break;
    }
    // A flock lock belongs to the open file description, not to the process, so this second
    // descriptor conflicts with the platform's own although both are in one process. LOCK_EX works
    // on a read-only descriptor as well.
    if (c.before == Before::file_locked_elsewhere) {
      holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    Result<FileHandle> opened = platform.open_locked(path, c.mode);
    EXPECT_EQ(opened.error(), c.error);
    if (opened) {
      const FileStatus status = platform.stat_file(*opened);
      EXPECT_EQ(status.kind, FileKind::regular);
      EXPECT_EQ(status.size, contents.value_or("").size());
      struct stat info {};
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      // Only a newly created file has its mode checked; for an existing one both sides are the
      // same value.
      EXPECT_EQ(info.st_mode & 0777, c.mode == OpenMode::create_new ? 0644u : info.st_mode & 0777);
      EXPECT_NE(fcntl(opened->id(), F_GETFD) & FD_CLOEXEC, 0);
      // Held until the handle goes, against this process's other opens too.
      EXPECT_EQ(platform.open_locked(path, OpenMode::existing).error(), EAGAIN);
      // Giving up the handle releases the lock, so the next open succeeds. Its result is a
      // temporary, which is gone at the end of that statement.
      opened->reset();
      EXPECT_TRUE(platform.open_locked(path, OpenMode::existing).ok());
    }
    // Whether the open succeeded or was refused, it must not have emptied or changed a file that
    // was already there, also when reached through a link.
    if (c.before != Before::directory && c.before != Before::nothing) {
      EXPECT_EQ(file_text(path), *contents);
    }
    if (holder >= 0) {
      close(holder);
    }
  }
  umask(old_mask);
}

TEST(LinuxHandles, ReadWriteCutAndSync) {
  ScratchDirectory scratch;
  LinuxPlatform platform;
  Result<FileHandle> image = platform.open_locked(scratch / "disk.img", OpenMode::create_new);
  ASSERT_TRUE(image.ok());
  EXPECT_TRUE(platform.write_at(*image, 0, "boot").ok());
  EXPECT_TRUE(platform.write_at(*image, 10, "FAT").ok());  // beyond the end: a hole before it
  EXPECT_TRUE(platform.sync_file(*image).ok());
  // Bytes 4 to 9 were never written and read as zeros: 4 + 6 + 3 makes 13. The length is passed
  // explicitly because the literal contains zero bytes.
  EXPECT_EQ(file_text(scratch / "disk.img"), std::string("boot\0\0\0\0\0\0FAT", 13));
  std::string buffer(32, '?');
  // The buffer has room for 32 bytes but only 11 remain from offset 2. A short count is success,
  // and only the first count bytes of the buffer are meaningful.
  Result<std::size_t> count = platform.read_at(*image, 2, buffer);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(buffer.substr(0, *count), std::string("ot\0\0\0\0\0\0FAT", 11));
  // The fallback of 99 keeps a failed read from passing as the 0 that marks the end of the file.
  EXPECT_EQ(platform.read_at(*image, 13, buffer).value_or(99), 0u);  // at the end
  EXPECT_TRUE(platform.truncate_file(*image, 4).ok());
  EXPECT_EQ(platform.stat_file(*image).size, 4u);
  // The writes at an offset have left the file's own position at 0.
  EXPECT_TRUE(platform.write_file(*image, "from the start").ok());
  // Had the position moved to 13 with the earlier writes, zeros would fill the gap between "boot"
  // and this text. Instead the text replaces "boot" from the first byte.
  EXPECT_EQ(file_text(scratch / "disk.img"), "from the start");
}

// A range of one open file into another, at both offsets; a source that ends
// before the range does says so.
TEST(LinuxHandles, CopyRange) {
  ScratchDirectory scratch;
  scratch.write("source", "0123456789");
  LinuxPlatform platform;
  Result<FileHandle> source = platform.open_locked(scratch / "source", OpenMode::read_source);
  ASSERT_TRUE(source.ok());
  Result<FileHandle> image = platform.open_locked(scratch / "disk.img", OpenMode::create_new);
  ASSERT_TRUE(image.ok());
  ASSERT_TRUE(platform.write_at(*image, 0, "..........").ok());
  // The arguments are source and its offset, target and its offset, then the length: source bytes
  // 2 to 5 land on image bytes 5 to 8, leaving the last dot alone.
  EXPECT_TRUE(platform.copy_range(*source, 2, *image, 5, 4).ok());
  EXPECT_EQ(file_text(scratch / "disk.img"), ".....2345.");
  // Only 2 bytes remain from offset 8 where 4 are asked for, so the call reports ENODATA instead
  // of passing a short copy off as complete.
  EXPECT_EQ(platform.copy_range(*source, 8, *image, 0, 4).error(), ENODATA);
  EXPECT_EQ(platform.copy_range(FileHandle(), 0, *image, 0, 1).error(), EBADF);
  // A source is opened read-only and without a lock; a FIFO is refused.
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform.open_locked(scratch / "fifo", OpenMode::read_source).error(), EINVAL);
  EXPECT_EQ(platform.write_at(*source, 0, "x").error(), EBADF);
}

// A handle counts only if the platform opened it itself. Descriptor 0 usually is open in the
// process, yet it is refused just like an empty handle.
TEST(LinuxHandles, FileNotOpenedHere) {
  LinuxPlatform platform;
  const FileHandle none;
  const FileHandle standard_input(platform, 0);
  for (const FileHandle* file : {&none, &standard_input}) {
    std::string buffer(4, '\0');
    EXPECT_EQ(platform.read_at(*file, 0, buffer).error(), EBADF);
    EXPECT_EQ(platform.write_at(*file, 0, "x").error(), EBADF);
    EXPECT_EQ(platform.truncate_file(*file, 0).error(), EBADF);
    EXPECT_EQ(platform.sync_file(*file).error(), EBADF);
    // stat_file returns a plain status with no error to carry, so a handle it does not know shows
    // up as absent.
    EXPECT_EQ(platform.stat_file(*file).kind, FileKind::absent);
  }
}

// An open block device (a loop device here, so it needs root) reports its
// byte count; its length is not cut; O_EXCL keeps it from a second user.
TEST(LinuxHandles, BlockDevice) {
  ScratchDirectory scratch;
  const std::string backing = scratch.write("floppy.img", "");
  // Extends the empty file to full size without writing data; the loop device takes its size from
  // it.
  ASSERT_EQ(truncate(backing.c_str(), floppy_bytes), 0);
  const LoopDevice loop(backing);
  if (loop.path().empty()) {
    GTEST_SKIP() << "no loop device can be set up (needs root)";
  }
  LinuxPlatform platform;
  {
    // The handle lives only in this block: its exclusive claim must end before the plain open
    // below makes its own.
    Result<FileHandle> device = platform.open_locked(loop.path(), OpenMode::exclusive_device);
    ASSERT_TRUE(device.ok()) << device.error();
    const FileStatus status = platform.stat_file(*device);
    struct stat info {};
    ASSERT_EQ(stat(loop.path().c_str(), &info), 0);
    EXPECT_EQ(status.kind, FileKind::block_device);
    EXPECT_EQ(status.size, floppy_bytes);
    // The number of the device itself is in st_rdev; st_dev would name the file system that holds
    // the device node.
    EXPECT_EQ(status.device_number, info.st_rdev);
    // Truncating a device reports success but changes nothing, so the size that follows is still
    // the full one.
    EXPECT_TRUE(platform.truncate_file(*device, 0).ok());
    EXPECT_EQ(platform.stat_file(*device).size, floppy_bytes);
    EXPECT_TRUE(platform.write_at(*device, 512, "FAT12").ok());
    EXPECT_TRUE(platform.sync_file(*device).ok());
    // After the sync, what was written to the device's second sector can be read at the same
    // offset of the backing file.
    EXPECT_EQ(file_text(backing).substr(512, 5), "FAT12");
  }
  // Without O_CREAT, O_EXCL on a block device claims it exclusively, and a second such open fails
  // with EBUSY.
  const int other_user = open(loop.path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  ASSERT_GE(other_user, 0);
  EXPECT_EQ(platform.open_locked(loop.path(), OpenMode::exclusive_device).error(), EBUSY);
  close(other_user);
}

}  // namespace
}  // namespace velm
