/*
 * Checks that a copy either replaces its target whole or leaves it as it was, by copying in
 * scratch directories and comparing the contents and the names left behind. Tests that must cover
 * both transfers call copy_replacing, where the transfer can be chosen; the others go through the
 * platform's copy_file. Tests that lower a resource limit do so in a child process, because the
 * limit would otherwise hold for the tests after them. Such a child reports through its exit code,
 * and the parent then examines the files.
 */
#include "os/linux_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "os/file_reading.h"
#include "os/linux_platform.h"
#include "support/child_process_test_helpers.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

// The ASSERT ends only this helper when it fails; the calling test is marked as failed but goes
// on.
void set_times(const std::string& path, timespec access, timespec modification) {
  const timespec times[2] = {access, modification};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Transfer {
  const char* name;
  DataTransfer transfer;
};
// Tests loop over this table so that each of their cases runs through both ways of moving the
// data.
const Transfer transfers[] = {{"kernel copy", DataTransfer::kernel_copy},
                              {"buffer", DataTransfer::buffer}};

TEST(LinuxCopy, ReplacesTargetAndKeepsTimes) {
  enum class Before { nothing, longer_file, link_to_other };
  struct Case {
    std::string name;
    std::string source;
    Before before;
  };
  // With the kernel copy, the empty source gives a count of 0 at once, and the buffer loop then
  // confirms the end. The longest source is 48 pieces of 64 KiB and a last one of 17 bytes, so a
  // lost or repeated piece shows up in the comparison.
  const std::vector<Case> cases = {
      {"new target", "short text", Before::nothing},
      {"longer target is replaced whole", "short text", Before::longer_file},
      {"link at the target is replaced, not followed", "short text", Before::link_to_other},
      {"empty source", "", Before::longer_file},
      {"several buffers long", patterned_bytes(3 * 1024 * 1024 + 17, 1), Before::longer_file},
  };
  // The nanoseconds are not zero, so times kept only to the second would fail the comparison.
  const timespec access{1'000'000'000, 250'000'000};
  const timespec modification{1'100'000'000, 123'456'789};
  CopyBuffer buffer;
  for (const Transfer& transfer : transfers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(transfer.name) + ": " + c.name);
      ScratchDirectory scratch;
      ASSERT_EQ(mkdir((scratch / "disk").c_str(), 0700), 0);
      const std::string source = scratch.write("source", c.source);
      set_times(source, access, modification);
      const std::string target = scratch / "disk/TARGET";
      std::vector<std::string> expected_names = {"TARGET"};
      if (c.before == Before::longer_file) {
        // At 5000 bytes the old file outlasts the ten of "short text"; bytes left over from it
        // would show in the comparison.
        scratch.write("disk/TARGET", std::string(5000, 'o'));
      } else if (c.before == Before::link_to_other) {
        scratch.write("disk/other", "the link's own target");
        // The link is relative, so it leads to the file "other" in the same directory.
        ASSERT_EQ(symlink("other", target.c_str()), 0);
        expected_names = {"TARGET", "other"};
      }

      EXPECT_EQ(copy_replacing(source, target, transfer.transfer, buffer).error(), 0);

      EXPECT_EQ(file_text(target), c.source);
      struct stat info {};
      // lstat examines the name itself. stat would follow a link left at the target and report a
      // regular file all the same.
      ASSERT_EQ(lstat(target.c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      // Only the modification time is compared: reading the target just above may already have
      // moved its access time.
      EXPECT_EQ(info.st_mtim.tv_sec, modification.tv_sec);
      EXPECT_EQ(info.st_mtim.tv_nsec, modification.tv_nsec);
      EXPECT_EQ(names_in(scratch / "disk"), expected_names);  // no temporary file left
      if (c.before == Before::link_to_other) {
        EXPECT_EQ(file_text(scratch / "disk/other"), "the link's own target");
      }
    }
  }
}

// Each piece of at most 64 KiB is told as it is copied, through the kernel
// or the buffer; an empty file tells nothing.
TEST(LinuxCopy, TellsEachPiece) {
  // Keeps each value as it is told. The values are running totals, not piece sizes.
  class Recorded final : public CopyProgress {
   public:
    void copied(std::uint64_t bytes) override { told.push_back(bytes); }
    std::vector<std::uint64_t> told;
  };
  constexpr std::uint64_t piece = 64 * 1024;
  struct Case {
    const char* name;
    std::uint64_t bytes;
    std::vector<std::uint64_t> told;
  };
  // Two pieces and 100 bytes are told as 65536, 131072 and 131172. At exactly two pieces, the read
  // that finds the end adds no third value.
  const std::vector<Case> cases = {
      {"empty", 0, {}},
      {"less than a piece", 100, {100}},
      {"exactly two pieces", 2 * piece, {piece, 2 * piece}},
      {"two pieces and a bit", 2 * piece + 100, {piece, 2 * piece, 2 * piece + 100}},
  };
  CopyBuffer buffer;
  for (const Transfer& transfer : transfers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(transfer.name) + ": " + c.name);
      ScratchDirectory scratch;
      const std::string contents = patterned_bytes(c.bytes, 3);
      const std::string source = scratch.write("source", contents);
      Recorded progress;
      EXPECT_EQ(copy_replacing(source, scratch / "TARGET", transfer.transfer, buffer, std::nullopt,
                               progress)
                    .error(),
                0);
      EXPECT_EQ(progress.told, c.told);
      EXPECT_EQ(file_text(scratch / "TARGET"), contents);
    }
  }
}

TEST(LinuxCopy, FileWhoseSizeIsNotKnownInAdvance) {
  // The mount table reports size 0; the kernel copy call copies nothing.
  ScratchDirectory scratch;
  LinuxPlatform platform;
  // Read before the copy and by another route, as the text to compare with; the two agree only
  // while no file system is mounted or unmounted in between.
  const Result<std::string> expected = read_file(platform, "/proc/self/mounts");
  ASSERT_TRUE(expected.ok());
  ASSERT_EQ(
      platform.copy_file("/proc/self/mounts", scratch / "mounts", std::nullopt, unwatched_copy())
          .error(),
      0);
  EXPECT_EQ(file_text(scratch / "mounts"), *expected);
}

TEST(LinuxCopy, AcrossFileSystems) {
  struct stat shm {};
  struct stat tmp {};
  // Equal device numbers mean that both directories are on one file system, where the copy would
  // cross nothing.
  if (stat("/dev/shm", &shm) != 0 || stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  ScratchDirectory scratch;
  // mkstemp writes the chosen name over the X's, so this must be an array that can be modified.
  char name[] = "/dev/shm/velm-test-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string data = patterned_bytes(100'000, 2);
  std::ofstream(name, std::ios::binary) << data;
  LinuxPlatform platform;
  // EXPECT rather than ASSERT: the test goes on after a failure and still removes the file, which
  // lies outside the scratch directory.
  EXPECT_EQ(platform.copy_file(name, scratch / "copy", std::nullopt, unwatched_copy()).error(), 0);
  unlink(name);
  EXPECT_EQ(file_text(scratch / "copy"), data);
}

TEST(LinuxCopy, FailuresLeaveTheOldTarget) {
  struct Case {
    std::string name;
    std::string source;  // relative to the scratch directory
    std::string target;
    int error;
  };
  // The cases fail at different stages. A missing source fails before a temporary file exists,
  // while a directory at the target makes the rename fail when the data has already been written,
  // so that there is a temporary file to remove.
  const std::vector<Case> cases = {
      {"source missing", "missing", "disk/TARGET", ENOENT},
      {"source is a directory", "disk", "TARGET", EISDIR},
      {"target directory missing", "source", "nodisk/TARGET", ENOENT},
      {"target is a directory", "source", "disk/SUB", EISDIR},
      // Opened without waiting for a writer, and refused.
      {"source is a FIFO", "fifo", "disk/TARGET", EINVAL},
  };
  LinuxPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    ASSERT_EQ(mkdir((scratch / "disk").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((scratch / "disk/SUB").c_str(), 0700), 0);
    scratch.write("source", "new data");
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    scratch.write("disk/TARGET", "old data");
    EXPECT_EQ(
        platform.copy_file(scratch / c.source, scratch / c.target, std::nullopt, unwatched_copy())
            .error(),
        c.error);
    EXPECT_EQ(file_text(scratch / "disk/TARGET"), "old data");
    // The whole listing is compared, so a temporary file left under whatever name would show as an
    // extra entry.
    EXPECT_EQ(names_in(scratch / "disk"), (std::vector<std::string>{"SUB", "TARGET"}));
    // A target that is a directory is an error, not a place to put the copy in.
    EXPECT_TRUE(names_in(scratch / "disk/SUB").empty());
  }
}

TEST(LinuxCopy, FailureInMidCopyLeavesNoPartialFile) {
  for (const Transfer& transfer : transfers) {
    SCOPED_TRACE(transfer.name);
    ScratchDirectory scratch;
    ASSERT_EQ(mkdir((scratch / "disk").c_str(), 0700), 0);
    const std::string source = scratch.write("source", patterned_bytes(1024 * 1024, 3));
    const std::string target = scratch.write("disk/TARGET", "old data");
    const int status = wait_status_of_child([&] {
      // The file size limit stops the copy after 64 KiB; the layer must see
      // EFBIG instead of being killed by SIGXFSZ.
      LinuxPlatform platform;
      CopyBuffer buffer;
      // The source is 1 MiB, sixteen times this limit, so the copy fails with its first piece
      // already written and a partial temporary file in place.
      const rlimit limit{64 * 1024, 64 * 1024};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 255;
      }
      const int error =
          transfer.transfer == DataTransfer::kernel_copy
              ? platform.copy_file(source, target, std::nullopt, unwatched_copy()).error()
              : copy_replacing(source, target, transfer.transfer, buffer).error();
      // An exit status holds only eight bits. Success and values that do not fit become 254, so a
      // copy that wrongly succeeds cannot pass for one that failed as expected; 255 is kept for a
      // limit that could not be set.
      return error > 0 && error < 255 ? error : 254;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(file_text(target), "old data");
    EXPECT_EQ(names_in(scratch / "disk"), std::vector<std::string>{"TARGET"});
  }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC tells of the sanitizer by this macro, Clang through __has_feature. The second test is nested
// because a compiler without __has_feature could not parse its use within the same condition.
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// Bytes of address space the process has mapped.
std::uint64_t mapped_bytes() {
  // The first number in statm is the size of the whole address space in pages: 1000 pages of 4096
  // bytes give 4'096'000. If it cannot be read, the result is 0.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Memory that runs out during a copy ends it before its temporary file
// exists; the driver reports it.
TEST(LinuxCopy, AllocationFailureLeavesNoTemporaryFile) {
  if (address_sanitizer) {
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
  }
  ScratchDirectory scratch;
  ASSERT_EQ(mkdir((scratch / "disk").c_str(), 0700), 0);
  const std::string source = scratch.write("source", patterned_bytes(1000, 4));
  const std::string target = scratch.write("disk/TARGET", "old data");
  constexpr int out_of_memory = 3;
  const int status = wait_status_of_child([&] {
    LinuxPlatform platform;  // a first copy: its buffer is still to be allocated
    // The limit counts everything already mapped, so the room is added to the present size. The
    // source has only 1000 bytes: it is the copy's buffer that has to run into the limit, not the
    // data.
    const std::uint64_t room = 256 * 1024;
    const rlimit limit{mapped_bytes() + room, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
      return 255;
    }
    try {
      // Running out of memory leaves copy_file as an exception, not as a Status. The exit code
      // tells the two apart: 1 for a reported error, 3 for the exception.
      return platform.copy_file(source, target, std::nullopt, unwatched_copy()).ok() ? 0 : 1;
    } catch (const std::bad_alloc&) {
      return out_of_memory;
    }
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), out_of_memory);
  EXPECT_EQ(file_text(target), "old data");
  EXPECT_EQ(names_in(scratch / "disk"), std::vector<std::string>{"TARGET"});
}

}  // namespace
}  // namespace velm
