/*
 * Runs LinuxPlatform against the real kernel and checks its answers against files the tests lay
 * out themselves or against direct system calls. Where a test needs files it builds them in its
 * own ScratchDirectory, calls the platform by path, then compares returned values, errno codes or
 * the text left on disk. Working directory, environment, umask and file size limit belong to the
 * whole process, so tests that touch them depend on the order of their steps, and the size limit
 * is set in a child process.
 */
#include "os/linux_platform.h"
#include "os/file_reading.h"
#include "support/child_process_test_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include <sstream>
#include <string>
#include <vector>

#include "support/process_environment.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

// A directory is listed in whatever order the file system keeps, so names are sorted before they
// are compared. The order is by byte: '.' comes before letters, which is why ".hidden" leads the
// expected list.
std::vector<std::string> sorted(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) {
    names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LinuxPlatform, ExecutablePathNamesThisProgram) {
  LinuxPlatform platform;
  const std::string path = platform.executable_path();
  // Stops the test here if the path is empty, since front() on an empty string is undefined.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // Tied to the name of the test binary: renaming that build target means changing this text too.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "velm_system_tests");
  EXPECT_EQ(platform.stat_path(path).kind, FileKind::regular);
}

TEST(LinuxPlatform, CurrentDirectoryHasNoLengthLimit) {
  ScratchDirectory scratch;
  LinuxPlatform platform;
  // Has to come before the loop: its mkdir and chdir take relative names and must start in the
  // scratch directory, where `deep` starts as well.
  const WorkingDirectory inside(scratch.path());
  // Deeper than the kernel takes in one path, so it is built step by step.
  std::string deep = scratch.path();
  const std::string component(200, 'd');
  // Each level adds 201 bytes, a slash and a 200-byte name, which stays under the 255-byte limit
  // for one name. From a 20-byte scratch path, 25 levels give 20 + 25 * 201 = 5045, well past
  // PATH_MAX (4096).
  while (deep.size() < 5000) {
    ASSERT_EQ(mkdir(component.c_str(), 0700), 0);
    ASSERT_EQ(chdir(component.c_str()), 0);
    deep += "/" + component;
  }
  // The kernel reports a path with links resolved, so this equality also needs a scratch path that
  // contains no symbolic link.
  EXPECT_EQ(platform.current_directory(), deep);
}

TEST(LinuxPlatform, Environment) {
  LinuxPlatform platform;
  const EnvironmentVariable set("VELM_TEST_SET", "value with blanks");
  const EnvironmentVariable empty("VELM_TEST_EMPTY", "");
  // The variable could have been inherited from the shell that started the tests. Set but empty
  // and not set at all must stay two different answers.
  unsetenv("VELM_TEST_UNSET");
  EXPECT_EQ(platform.environment("VELM_TEST_SET"), "value with blanks");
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
    // 5 << 30 is 5,368,709,120, more than 32 bits hold: a size cut to 32 bits would come out as 1
    // GiB and fail its case. The LL keeps the shift itself from overflowing int.
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);  // sparse, so it costs no space
    close(fd);
  }
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0700), 0);
  // Link targets are resolved from the link's own directory, so these relative ones work wherever
  // the tests are started.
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
  // Only regular files are expected to have a size. A directory must give 0 although its st_size
  // is often 4096. The path below a file fails with ENOTDIR rather than ENOENT, and both must come
  // out as absent.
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
  // Containers often have no block device node; with nothing to compare, the test counts as
  // skipped, not failed.
  if (device.empty()) {
    GTEST_SKIP() << "no block device node available";
  }
  struct stat info {};
  ASSERT_EQ(stat(device.c_str(), &info), 0);
  LinuxPlatform platform;
  const FileStatus status = platform.stat_path(device);
  EXPECT_EQ(status.kind, FileKind::block_device);
  // st_rdev is the device the node stands for; st_dev would be the file system that holds the
  // node.
  EXPECT_EQ(status.device_number, info.st_rdev);
}

TEST(LinuxPlatform, ListDirectory) {
  ScratchDirectory scratch;
  scratch.write("a.txt", "a");
  scratch.write(".hidden", "h");
  ASSERT_EQ(mkdir((scratch / "sub").c_str(), 0700), 0);
  const std::vector<std::string> all = {".hidden", "a.txt", "sub"};
  LinuxPlatform platform;
  EXPECT_EQ(sorted(platform.list_directory(scratch.path())), all);
  EXPECT_EQ(sorted(platform.list_directory(scratch.path() + "/")), all);
  // An empty directory, a missing one and a plain file all give an empty list, so a caller can't
  // tell them apart by it.
  EXPECT_TRUE(platform.list_directory(scratch / "sub").empty());
  EXPECT_TRUE(platform.list_directory(scratch / "missing").empty());
  EXPECT_TRUE(platform.list_directory(scratch / "a.txt").empty());
  const WorkingDirectory inside(scratch.path());
  // An empty path means the current directory, hence the change into the scratch directory just
  // before.
  EXPECT_EQ(sorted(platform.list_directory("")), all);
  // The kinds the listing knows; a link's is not known without a look.
  ASSERT_EQ(symlink("a.txt", (scratch / "link").c_str()), 0);
  // The link is made after the comparisons with `all`, where a fourth name would make them fail.
  // It points to a regular file, so a listing that followed it would report regular and fail here.
  for (const DirectoryEntry& entry : platform.list_directory(scratch.path())) {
    SCOPED_TRACE(entry.name);
    const FileKind expected = entry.name == "sub"    ? FileKind::directory
                              : entry.name == "link" ? FileKind::absent
                                                     : FileKind::regular;
    // A file system may not say (then the kind is absent); tmpfs and ext4 do.
    EXPECT_TRUE(entry.kind == expected || entry.kind == FileKind::absent);
  }
}

TEST(LinuxPlatform, ReadFile) {
  ScratchDirectory scratch;
  std::string large;
  for (int i = 0; large.size() < 3'000'000; ++i) {
    // 7 and 256 share no factor, so 256 steps pass through each byte value once. The total of
    // 3,000,000 is no multiple of 128 or any higher power of two, so reading through a buffer of
    // such a size ends with a partly filled one.
    large += static_cast<char>(i * 7 % 256);  // every byte value, NUL included
  }
  scratch.write("large", large);
  scratch.write("empty", "");
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0700), 0);
  LinuxPlatform platform;
  // A failed read turns into "<unread>" and shows up as a mismatch; for the empty file this is
  // what tells success from failure.
  EXPECT_EQ(read_file(platform, scratch / "large").value_or("<unread>"), large);
  EXPECT_EQ(read_file(platform, scratch / "empty").value_or("<unread>"), "");
  EXPECT_EQ(read_file(platform, scratch / "missing").error(), ENOENT);
  EXPECT_EQ(read_file(platform, scratch / "dir").error(), EISDIR);
  // Reported as empty by stat, yet it has contents.
  const Result<std::string> mounts = read_file(platform, "/proc/self/mounts");
  ASSERT_TRUE(mounts.ok());
  EXPECT_NE(mounts->find(" / "), std::string::npos);
}

TEST(LinuxPlatform, AppendFile) {
  // An `error` of 0 stands for success. `before` separates a missing file (nothing) from one that
  // exists and is empty.
  struct Case {
    std::string name;
    std::optional<std::string> before;  // nothing: no file there
    bool through_link = false;          // the name is a link to a file "other"
    int error;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"creates the file", std::nullopt, false, 0, "new\r\n"},
      {"appends after a last line without line end", "old", false, 0, "oldnew\r\n"},
      {"appends to an empty file", "", false, 0, "new\r\n"},
      {"refuses a symbolic link", std::nullopt, true, ELOOP, "<absent>"},
  };
  LinuxPlatform platform;
  // Each case gets a new scratch directory, so the file left by one is not found by the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string path = scratch / "DESCRIPT.ION";
    if (c.before) {
      scratch.write("DESCRIPT.ION", *c.before);
    }
    if (c.through_link) {
      scratch.write("other", "untouched");
      ASSERT_EQ(symlink("other", path.c_str()), 0);
    }
    // ELOOP is what open gives for a link under O_NOFOLLOW; the link's target is then checked to
    // be unchanged.
    EXPECT_EQ(platform.append_file(path, "new\r\n").error(), c.error);
    if (c.through_link) {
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
  EXPECT_EQ(platform.append_file(scratch / "missing/DESCRIPT.ION", "x").error(), ENOENT);
  EXPECT_EQ(platform.append_file(scratch / "dir", "x").error(), EISDIR);
}

// An append cut short by a full disk leaves the list as it was, not with
// half a line.
TEST(LinuxPlatform, AppendCutShortLeavesTheFileAsItWas) {
  ScratchDirectory scratch;
  const std::string path = scratch.write("DESCRIPT.ION", "A.TXT first\r\n");
  // The limit holds for the whole process, and without privilege a lowered hard limit can't be
  // raised again, so a child takes it. SIGXFSZ must not kill that child, or WIFEXITED below is
  // false.
  const int status = wait_status_of_child([&] {
    LinuxPlatform platform;
    // The file holds 13 bytes and the append adds 19, which would make 32. Only "B.TXT s" fits
    // below 20, so those 7 bytes have to be taken back.
    const rlimit limit{20, 20};  // room for 7 more bytes
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return 255;
    }
    const int error = platform.append_file(path, "B.TXT second line\r\n").error();
    // An exit status has 8 bits. EFBIG passes through as it is; 254 means no error or one out of
    // range, 255 that the limit could not be set.
    return error > 0 && error < 255 ? error : 254;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
  EXPECT_EQ(file_text(path), "A.TXT first\r\n");
}

TEST(LinuxPlatform, AppendedFileHasUmaskedMode) {
  ScratchDirectory scratch;
  // Set explicitly so that the result does not hang on the caller's umask: 0666 without 022 is
  // 0644. It is put back before the ASSERT below, which could leave the test early.
  const mode_t old_mask = umask(022);
  LinuxPlatform platform;
  EXPECT_TRUE(platform.append_file(scratch / "list", "x").ok());
  umask(old_mask);
  struct stat info {};
  ASSERT_EQ(stat((scratch / "list").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(LinuxPlatform, MountTableFromInjectedPath) {
  ScratchDirectory scratch;
  // The doubled backslash puts the four characters \040 in the file, mountinfo's escape for a
  // blank. The table must come back raw, with the escape still in it.
  const std::string table =
      "36 25 8:17 / /media/a\\040b rw,relatime shared:1 - vfat /dev/sdb1 rw,fmask=0022\n";
  scratch.write("mountinfo", table);
  EXPECT_EQ(LinuxPlatform(scratch / "mountinfo").mount_table(), table);
  EXPECT_EQ(LinuxPlatform(scratch / "missing").mount_table(), "");
}

// By default the process's own mountinfo: each line names its device by
// major:minor and ends with " - " and the file system type.
TEST(LinuxPlatform, MountTableIsMountinfo) {
  const std::string table = LinuxPlatform().mount_table();
  ASSERT_FALSE(table.empty());
  bool root_found = false;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_NE(line.find(" - "), std::string::npos);
    std::istringstream fields(line);
    std::string id, parent, major_minor, root, mount_point;
    fields >> id >> parent >> major_minor >> root >> mount_point;
    EXPECT_NE(major_minor.find(':'), std::string::npos);
    // The mount point is the fifth field. The fourth, the root within the mounted file system, is
    // often "/" as well and proves nothing.
    root_found = root_found || mount_point == "/";
  }
  EXPECT_TRUE(root_found);
}

TEST(LinuxPlatform, QueryAllocationMatchesStatvfs) {
  ScratchDirectory scratch;
  LinuxPlatform platform;
  // Free space is read before and after the query, and the answer must lie between the two: with
  // 1000 and then 990 clusters, 990 to 1000 passes.
  struct statvfs before {};
  ASSERT_EQ(statvfs(scratch.path().c_str(), &before), 0);
  const Result<Allocation> queried = platform.query_allocation(scratch.path());
  struct statvfs after {};
  ASSERT_EQ(statvfs(scratch.path().c_str(), &after), 0);
  ASSERT_TRUE(queried.ok());
  const Allocation& allocation = *queried;
  // f_bavail counts in units of f_frsize, so that is the cluster size; f_bsize serves only where
  // f_frsize is 0.
  EXPECT_EQ(allocation.bytes_per_cluster, before.f_frsize != 0 ? before.f_frsize : before.f_bsize);
  // Other processes may use the disk meanwhile.
  EXPECT_GE(allocation.available_clusters, std::min(before.f_bavail, after.f_bavail));
  EXPECT_LE(allocation.available_clusters, std::max(before.f_bavail, after.f_bavail));

  EXPECT_EQ(platform.query_allocation(scratch / "missing").error(), ENOENT);
}

}  // namespace
}  // namespace velm
