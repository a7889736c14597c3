/*
 * Runs LinuxPlatform against the real system: scratch directories, device nodes, locks and a child
 * process with a file size limit. Two guards, for the working directory and for environment
 * variables, put back process-wide state that would otherwise leak into later tests. The drive and
 * full name functions are tested here as well, since their results depend on real links, mounts
 * and directories. Where a device node cannot be had, the tests that need one are skipped or leave
 * that part out.
 */
#include "platform/linux_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/full_name.h"
#include "scratch_directory.h"

namespace velm {
namespace {

// Runs a test step in another working directory and comes back.
class WorkingDirectory {
 public:
  // The old directory is opened before chdir, while "." still means it. A descriptor leads back
  // without any path having to be resolved.
  explicit WorkingDirectory(const std::string& path)
      : old_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() {
    EXPECT_EQ(fchdir(old_), 0);
    close(old_);
  }
  // A copy would close the same descriptor a second time.
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  int old_;
};

// Sets an environment variable for the test and puts the old value back.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may overwrite or release the text that getenv
    // points to.
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentVariable() {
    // A variable that was unset is removed again, because an empty value is not the same as none.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// readdir promises no order, so listings are sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Some block device node: one from /dev, else one made in dir; "" when
// neither can be had.
std::string find_block_device(const ScratchDirectory& dir) {
  if (DIR* stream = opendir("/dev")) {
    std::string found;
    while (const dirent* entry = readdir(stream)) {
      struct stat info {};
      const std::string path = std::string("/dev/") + entry->d_name;
      // lstat does not follow links, so the path found is a device node itself and not a link to
      // one.
      if (lstat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
        found = path;
        break;
      }
    }
    closedir(stream);
    if (!found.empty()) {
      return found;
    }
  }
  const std::string made = dir / "blockdev";
  // Making a device node normally takes privileges; a refusal gives "", on which the callers skip
  // their test.
  return mknod(made.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0 ? made : std::string();
}

TEST(LinuxPlatform, ExecutablePathNamesThisProgram) {
  LinuxPlatform platform;
  const std::string path = platform.executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // Holds only while the test program is built under this name.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "velm_tests");
  EXPECT_EQ(platform.stat_path(path).kind, FileKind::regular);
}

TEST(LinuxPlatform, CurrentDirectoryHasNoLengthLimit) {
  ScratchDirectory scratch;
  LinuxPlatform platform;
  // Declared after scratch and so destroyed before it: the process has left the directory when
  // scratch goes away.
  const WorkingDirectory inside(scratch.path());
  // Deeper than the kernel takes in one path, so it is built step by step.
  std::string deep = scratch.path();
  const std::string component(200, 'd');
  // Each step adds 201 characters, and the path ends beyond 5000. current_directory starts with a
  // buffer of 256 and has to double it up to 8192 to hold that.
  while (deep.size() < 5000) {
    ASSERT_EQ(mkdir(component.c_str(), 0700), 0);
    ASSERT_EQ(chdir(component.c_str()), 0);
    deep += "/" + component;
  }
  EXPECT_EQ(platform.current_directory(), deep);
}

TEST(LinuxPlatform, FullNameKeepsLinkNames) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkdir((scratch / "real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((scratch / "real/deeper").c_str(), 0700), 0);
  ASSERT_EQ(symlink("real/deeper", (scratch / "link").c_str()), 0);
  scratch.write("real/deeper/main.c", "x");
  LinuxPlatform platform;
  const WorkingDirectory inside(scratch.path());
  // The link's name stays in the result although the file lies in real/deeper.
  EXPECT_EQ(full_name(platform, "link/main.c").name, scratch / "link/main.c");
  // By text, not through the link, where .. would lead to real/.
  EXPECT_EQ(full_name(platform, "link/../main.c").name, scratch / "main.c");
}

TEST(LinuxPlatform, Environment) {
  LinuxPlatform platform;
  const EnvironmentVariable set("VELM_TEST_SET", "value with blanks");
  const EnvironmentVariable empty("VELM_TEST_EMPTY", "");
  // Clears a value that the test program may have inherited.
  unsetenv("VELM_TEST_UNSET");
  EXPECT_EQ(platform.environment("VELM_TEST_SET"), "value with blanks");
  // Set but empty must stay distinct from unset, which gives nullopt.
  EXPECT_EQ(platform.environment("VELM_TEST_EMPTY"), "");
  EXPECT_EQ(platform.environment("VELM_TEST_UNSET"), std::nullopt);
}

TEST(LinuxPlatform, StatKindsAndSizes) {
  ScratchDirectory scratch;
  scratch.write("file", "12345");
  const std::string big = scratch / "big";
  {
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 5 GiB does not fit in 32 bits; a size cut to that width would come out as 1 GiB.
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);  // sparse, so it costs no space
    close(fd);
  }
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0700), 0);
  ASSERT_EQ(symlink("file", (scratch / "link").c_str()), 0);
  ASSERT_EQ(symlink("dir", (scratch / "dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (scratch / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);

  struct Case {
    std::string name;
    std::string path;
    FileKind kind;
    std::uint64_t size;
  };
  // stat_path reports a size for regular files only, so the other kinds expect 0. A path that stat
  // cannot resolve, be it a dangling link or a name below a file, counts as absent.
  const std::vector<Case> cases = {
      {"regular file", scratch / "file", FileKind::regular, 5},
      {"file over 4 GiB", big, FileKind::regular, 5ULL << 30},
      {"directory", scratch / "dir", FileKind::directory, 0},
      {"link to a file is followed", scratch / "link", FileKind::regular, 5},
      {"link to a directory is followed", scratch / "dirlink", FileKind::directory, 0},
      {"dangling link", scratch / "dangling", FileKind::absent, 0},
      {"fifo", scratch / "fifo", FileKind::other, 0},
      {"character device", "/dev/null", FileKind::other, 0},
      {"missing", scratch / "missing", FileKind::absent, 0},
      {"below a file", scratch / "file/x", FileKind::absent, 0},
  };
  LinuxPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileStatus status = platform.stat_path(c.path);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.size, c.size);
  }
}

TEST(LinuxPlatform, StatBlockDeviceGivesItsNumber) {
  ScratchDirectory scratch;
  const std::string device = find_block_device(scratch);
  if (device.empty()) {
    GTEST_SKIP() << "no block device node available";
  }
  struct stat info {};
  ASSERT_EQ(stat(device.c_str(), &info), 0);
  LinuxPlatform platform;
  const FileStatus status = platform.stat_path(device);
  EXPECT_EQ(status.kind, FileKind::block_device);
  // st_rdev is the number of the device the node stands for; st_dev would be that of the file
  // system holding the node.
  EXPECT_EQ(status.device, info.st_rdev);
}

TEST(LinuxPlatform, ListDirectory) {
  ScratchDirectory scratch;
  scratch.write("a.txt", "a");
  scratch.write(".hidden", "h");
  ASSERT_EQ(mkdir((scratch / "sub").c_str(), 0700), 0);
  // Hidden names and directories are listed like the rest; only "." and ".." are dropped.
  const std::vector<std::string> all = {".hidden", "a.txt", "sub"};
  LinuxPlatform platform;
  EXPECT_EQ(sorted(platform.list_directory(scratch.path())), all);
  EXPECT_EQ(sorted(platform.list_directory(scratch.path() + "/")), all);
  EXPECT_TRUE(platform.list_directory(scratch / "sub").empty());
  // A directory that cannot be opened gives the same empty list as one with nothing in it.
  EXPECT_TRUE(platform.list_directory(scratch / "missing").empty());
  EXPECT_TRUE(platform.list_directory(scratch / "a.txt").empty());
  const WorkingDirectory inside(scratch.path());
  // An empty name stands for the working directory, which is what a word without a slash leads to
  // when it is expanded.
  EXPECT_EQ(sorted(platform.list_directory("")), all);
}

TEST(LinuxPlatform, ReadFile) {
  ScratchDirectory scratch;
  std::string large;
  for (int i = 0; large.size() < 3'000'000; ++i) {
    // 7 and 256 share no factor, so 256 steps in a row give 256 different values: 0, 7, 14 and so
    // on.
    large += static_cast<char>(i * 7 % 256);  // every byte value, NUL included
  }
  scratch.write("large", large);
  scratch.write("empty", "");
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0700), 0);
  LinuxPlatform platform;
  EXPECT_EQ(platform.read_file(scratch / "large"), large);
  EXPECT_EQ(platform.read_file(scratch / "empty"), "");
  EXPECT_EQ(platform.read_file(scratch / "missing"), std::nullopt);
  // A directory can be opened for reading, but the read itself fails; that too gives nullopt and
  // not an empty text.
  EXPECT_EQ(platform.read_file(scratch / "dir"), std::nullopt);
  // Reported as empty by stat, yet it has contents.
  const std::optional<std::string> mounts = platform.read_file("/proc/self/mounts");
  // A reader that trusted the size from stat would stop at once, so the contents must be read
  // until the end is reached.
  ASSERT_TRUE(mounts.has_value());
  EXPECT_NE(mounts->find(" / "), std::string::npos);
}

TEST(LinuxPlatform, AppendFile) {
  struct Case {
    std::string name;
    std::optional<std::string> before;  // nothing: no file there
    bool through_link = false;          // the name is a link to a file "other"
    int error;
    std::string after;
  };
  // The new line is added as it is, without a line end before it, so "old" becomes "oldnew". The
  // link is refused with ELOOP because append_file opens with O_NOFOLLOW.
  const std::vector<Case> cases = {
      {"creates the file", std::nullopt, false, 0, "new\r\n"},
      {"appends after a last line without line end", "old", false, 0, "oldnew\r\n"},
      {"appends to an empty file", "", false, 0, "new\r\n"},
      {"refuses a symbolic link", std::nullopt, true, ELOOP, "<absent>"},
  };
  LinuxPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that no case finds the list of the one before.
    ScratchDirectory scratch;
    const std::string path = scratch / "DESCRIPT.ION";
    if (c.before) {
      scratch.write("DESCRIPT.ION", *c.before);
    }
    if (c.through_link) {
      scratch.write("other", "untouched");
      ASSERT_EQ(symlink("other", path.c_str()), 0);
    }
    EXPECT_EQ(platform.append_file(path, "new\r\n"), c.error);
    if (c.through_link) {
      // What matters for the link is that the file behind it was not written to.
      EXPECT_EQ(file_text(scratch / "other"), "untouched");
    } else {
      EXPECT_EQ(file_text(path), c.after);
    }
  }
}

TEST(LinuxPlatform, AppendFileFailures) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0700), 0);
  LinuxPlatform platform;
  // O_CREAT makes the file but not the directories above it.
  EXPECT_EQ(platform.append_file(scratch / "missing/DESCRIPT.ION", "x"), ENOENT);
  EXPECT_EQ(platform.append_file(scratch / "dir", "x"), EISDIR);
}

// An append cut short by a full disk leaves the list as it was, not with
// half a line.
TEST(LinuxPlatform, AppendCutShortLeavesTheFileAsItWas) {
  ScratchDirectory scratch;
  const std::string path = scratch.write("DESCRIPT.ION", "A.TXT first\r\n");
  // The file size limit holds for a whole process, so it is set in a child and the other tests
  // keep theirs.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The constructor makes the process ignore SIGXFSZ; without that the write past the limit
    // would end the child instead of failing with EFBIG.
    LinuxPlatform platform;
    const rlimit limit{20, 20};  // room for 7 more bytes
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(255);
    }
    const int error = platform.append_file(path, "B.TXT second line\r\n");
    // The errno value travels in the exit status, which has 8 bits: 254 stands for success or a
    // value out of range, 255 for a limit that could not be set. _exit leaves out the exit
    // handlers and buffered output copied from the parent.
    _exit(error > 0 && error < 255 ? error : 254);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal ended the child, which then has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
  EXPECT_EQ(file_text(path), "A.TXT first\r\n");
}

TEST(LinuxPlatform, AppendedFileHasUmaskedMode) {
  ScratchDirectory scratch;
  // The mask belongs to the process, so it is fixed for this call and put back before any
  // assertion can leave the test. 0666 without the bits of 022 is 0644.
  const mode_t old_mask = umask(022);
  LinuxPlatform platform;
  EXPECT_EQ(platform.append_file(scratch / "list", "x"), 0);
  umask(old_mask);
  struct stat info {};
  ASSERT_EQ(stat((scratch / "list").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(LinuxPlatform, MountTableFromInjectedPath) {
  ScratchDirectory scratch;
  const std::string table = "/dev/sdz1 /media/a\\040b vfat rw 0 0\n";
  scratch.write("mounts", table);
  // The text comes back unchanged, with the blank in the mount point still written as \040.
  EXPECT_EQ(LinuxPlatform(scratch / "mounts").mount_table(), table);
  EXPECT_EQ(LinuxPlatform(scratch / "missing").mount_table(), "");
  EXPECT_NE(LinuxPlatform().mount_table().find(" / "), std::string::npos);
}

TEST(LinuxPlatform, QueryAllocationMatchesStatvfs) {
  ScratchDirectory scratch;
  LinuxPlatform platform;
  struct statvfs before {};
  // Free space is read before and after the query, and the answer must lie between the two
  // readings.
  ASSERT_EQ(statvfs(scratch.path().c_str(), &before), 0);
  const Allocation allocation = platform.query_allocation(scratch.path());
  struct statvfs after {};
  ASSERT_EQ(statvfs(scratch.path().c_str(), &after), 0);
  EXPECT_EQ(allocation.error, 0);
  EXPECT_EQ(allocation.bytes_per_cluster, before.f_frsize != 0 ? before.f_frsize : before.f_bsize);
  // Other processes may use the disk meanwhile.
  EXPECT_GE(allocation.available_clusters, std::min(before.f_bavail, after.f_bavail));
  EXPECT_LE(allocation.available_clusters, std::max(before.f_bavail, after.f_bavail));

  const Allocation missing = platform.query_allocation(scratch / "missing");
  EXPECT_EQ(missing.error, ENOENT);
  // On failure only the error is filled in; both counts keep their zero.
  EXPECT_EQ(missing.bytes_per_cluster, 0u);
  EXPECT_EQ(missing.available_clusters, 0u);
}

TEST(LinuxPlatform, DriveMappedToDirectory) {
  ScratchDirectory scratch;
  const EnvironmentVariable drive("VELM_DRIVE_A", scratch.path());
  LinuxPlatform platform;
  // The letter is given in lower case here and in upper case below; both must lead to
  // VELM_DRIVE_A.
  const DriveDirectory resolved = resolve_drive(platform, 'a');
  EXPECT_EQ(resolved.error, 0);
  EXPECT_EQ(resolved.directory, scratch.path());
  EXPECT_EQ(query_drive(platform, 'A').error, 0);
  EXPECT_EQ(resolve_target(platform, "A:\\FILE.TXT").path, scratch / "FILE.TXT");
}

TEST(LinuxPlatform, DriveMappedToBlockDeviceInMountTable) {
  ScratchDirectory scratch;
  const std::string device = find_block_device(scratch);
  if (device.empty()) {
    GTEST_SKIP() << "no block device node available";
  }
  const std::string mount_point = scratch / "floppy disk";
  ASSERT_EQ(mkdir(mount_point.c_str(), 0700), 0);
  // The blank in the directory's name is written as \040, as mount tables do, and must come back
  // as a blank in the resolved directory. Nothing is really mounted: the table is a plain file,
  // and the mount point an ordinary directory that statvfs can answer for.
  scratch.write("mounts", "proc /proc proc rw 0 0\n" + device + " " + scratch.path() +
                              "/floppy\\040disk vfat rw 0 0\n");
  ASSERT_EQ(symlink(device.c_str(), (scratch / "drive-link").c_str()), 0);
  LinuxPlatform platform(scratch / "mounts");

  struct Case {
    std::string name;
    std::string mapping;
  };
  // The table does not contain the link's name, so comparing names alone would miss the second
  // case.
  const std::vector<Case> cases = {
      {"device named as in the table", device},
      {"device reached through a link", scratch / "drive-link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentVariable drive("VELM_DRIVE_B", c.mapping);
    const DriveDirectory resolved = resolve_drive(platform, 'B');
    EXPECT_EQ(resolved.error, 0);
    EXPECT_EQ(resolved.directory, mount_point);
    EXPECT_EQ(query_drive(platform, 'b').error, 0);
  }

  const EnvironmentVariable drive("VELM_DRIVE_B", device);
  // A table that cannot be read counts as empty, so the device is taken as not mounted.
  LinuxPlatform unmounted(scratch / "no-mounts");
  EXPECT_EQ(resolve_drive(unmounted, 'B').error, ENODEV);
  EXPECT_EQ(query_drive(unmounted, 'B').error, ENODEV);
}

TEST(LinuxPlatform, LogIsCreatedLockedAndCloseOnExec) {
  ScratchDirectory scratch;
  const std::string path = scratch / "copy.log";
  LinuxPlatform platform;
  const int log = platform.open_log(path);
  ASSERT_GE(log, 0);
  EXPECT_TRUE(platform.write_log(log, "Disk 1\r\n"));
  EXPECT_TRUE(platform.write_log(log, "A.TXT\r\n"));
  // Read while the log is still open, so the bytes must have reached the file without a flush or
  // close.
  EXPECT_EQ(file_text(path), "Disk 1\r\nA.TXT\r\n");  // unbuffered
  EXPECT_NE(fcntl(log, F_GETFD) & FD_CLOEXEC, 0);
  // flock belongs to the open file, so a second open conflicts with the first even within one
  // process.
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(other);
  // The platform does not keep track of logs; closing the descriptor also gives up the lock.
  close(log);
}

TEST(LinuxPlatform, LogOpening) {
  struct Case {
    std::string name;
    std::optional<std::string> before;  // nothing: no file there
    bool locked_elsewhere = false;
    bool directory_missing = false;
    bool opened;
    std::string after;  // after writing "new" when opened
  };
  // The old log is longer than "new", so a log that was not cut would show its tail. The locked
  // one must keep its text, which holds because open_log takes the lock before it cuts the file.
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
      // flock works on a descriptor opened for reading only, so the holder does not touch the
      // contents.
      holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    LinuxPlatform platform;
    const int log = platform.open_log(path);
    EXPECT_EQ(log >= 0, c.opened);
    if (log >= 0) {
      EXPECT_TRUE(platform.write_log(log, "new"));
      close(log);
    }
    EXPECT_EQ(file_text(path), c.after);
    if (holder >= 0) {
      close(holder);
    }
  }
}

// A device has no length to cut: the log opens, and its writes go where the
// device sends them.
TEST(LinuxPlatform, LogOnADevice) {
  LinuxPlatform platform;
  const int null_log = platform.open_log("/dev/null");
  ASSERT_GE(null_log, 0);
  EXPECT_TRUE(platform.write_log(null_log, "A.TXT\n"));
  close(null_log);
  // /dev/full opens like any device but fails each write for lack of space, so the error must show
  // in write_log and not in open_log.
  if (access("/dev/full", W_OK) == 0) {
    const int full_log = platform.open_log("/dev/full");
    ASSERT_GE(full_log, 0);
    EXPECT_FALSE(platform.write_log(full_log, "A.TXT\n"));
    close(full_log);
  }
}

TEST(LinuxPlatform, LogWriteFailures) {
  LinuxPlatform platform;
  // -1 is what open_log returns on failure, so its result can be passed on unchecked and the write
  // just reports false.
  EXPECT_FALSE(platform.write_log(-1, "x"));
  const int read_only = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  // The descriptor is valid but not open for writing, so the failure comes from the write itself.
  EXPECT_FALSE(platform.write_log(read_only, "x"));
  close(read_only);
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full >= 0) {
    EXPECT_FALSE(platform.write_log(full, "x"));
    close(full);
  }
}

}  // namespace
}  // namespace velm
