// The copy log: created or opened, never through a wait, under a lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

TEST(LinuxLog, LogIsCreatedLockedAndCloseOnExec) {
  ScratchDirectory scratch;
  const std::string path = scratch / "copy.log";
  LinuxPlatform platform;
  Result<OpenedLog> opened = platform.open_log(path);
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->created);
  FileHandle* log = &opened->file;
  EXPECT_TRUE(platform.write_file(*log, "Disk 1\r\n").ok());
  EXPECT_TRUE(platform.write_file(*log, "A.TXT\r\n").ok());
  EXPECT_EQ(file_text(path), "Disk 1\r\nA.TXT\r\n");  // unbuffered
  EXPECT_NE(fcntl(log->id(), F_GETFD) & FD_CLOEXEC, 0);
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  // Closing the handle closes the descriptor and releases the lock.
  const int descriptor = log->id();
  log->reset();
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST(LinuxLog, LogOpening) {
  struct Case {
    std::string name;
    std::optional<std::string> before;  // nothing: no file there
    bool locked_elsewhere = false;
    bool directory_missing = false;
    bool opened;
    std::string after;  // after writing "new" when opened
  };
  const std::vector<Case> cases = {
      {"new log", std::nullopt, false, false, true, "new"},
      {"longer old log is cut", "an old, much longer log\r\n", false, false, true, "new"},
      {"locked by another open file", "held by another run\r\n", true, false, false,
       "held by another run\r\n"},
      {"directory does not exist", std::nullopt, false, true, false, "<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string path =
        c.directory_missing ? scratch / "missing/copy.log" : scratch / "copy.log";
    if (c.before) {
      scratch.write("copy.log", *c.before);
    }
    int holder = -1;
    if (c.locked_elsewhere) {
      holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    LinuxPlatform platform;
    Result<OpenedLog> log = platform.open_log(path);
    EXPECT_EQ(log.ok(), c.opened);
    if (log) {
      // Opening leaves an old log as it is; velm cuts it once the run may go on.
      EXPECT_EQ(file_text(path), c.before.value_or(""));
      EXPECT_EQ(log->created, !c.before.has_value());
      EXPECT_TRUE(platform.truncate_file(log->file, 0).ok());
      EXPECT_TRUE(platform.write_file(log->file, "new").ok());
    }
    EXPECT_EQ(file_text(path), c.after);
    if (holder >= 0) {
      close(holder);
    }
  }
}

// A log made through a link that points nowhere is made where the link
// points, and is not counted as made here: its name is the link's.
TEST(LinuxLog, LogThroughALinkThatPointsNowhere) {
  ScratchDirectory scratch;
  const std::string link = scratch / "copy.log";
  ASSERT_EQ(symlink((scratch / "target.log").c_str(), link.c_str()), 0);
  LinuxPlatform platform;
  Result<OpenedLog> log = platform.open_log(link);
  ASSERT_TRUE(log.ok());
  EXPECT_FALSE(log->created);
  EXPECT_TRUE(platform.write_file(log->file, "A.TXT\n").ok());
  EXPECT_EQ(file_text(scratch / "target.log"), "A.TXT\n");
}

// A device has no length to cut: the log opens, and its writes go where the
// device sends them.
TEST(LinuxLog, LogOnADevice) {
  LinuxPlatform platform;
  const Result<OpenedLog> null_log = platform.open_log("/dev/null");
  ASSERT_TRUE(null_log.ok());
  EXPECT_FALSE(null_log->created);
  EXPECT_TRUE(platform.write_file(null_log->file, "A.TXT\n").ok());
  if (access("/dev/full", W_OK) == 0) {
    const Result<OpenedLog> full_log = platform.open_log("/dev/full");
    ASSERT_TRUE(full_log.ok());
    EXPECT_EQ(platform.write_file(full_log->file, "A.TXT\n").error(), ENOSPC);
  }
}

// Only a file the platform opened can be written; a descriptor of its own
// that it never opened (standard input here) is not one of them.
TEST(LinuxLog, LogWriteFailures) {
  LinuxPlatform platform;
  EXPECT_EQ(platform.write_file(FileHandle(), "x").error(), EBADF);
  EXPECT_EQ(platform.write_file(FileHandle(platform, 0), "x").error(), EBADF);
}

}  // namespace
}  // namespace velm
