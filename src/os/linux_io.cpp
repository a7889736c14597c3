/*
 * Wraps raw descriptor calls so that a signal does not cut them short: the flush, write and wait
 * loops repeat after EINTR, while closing must not. write_all, EntryName and UniqueFd::close
 * report errno values; the flush drops its failures and the wait folds them into false. The
 * functions share no state.
 */
#include "os/linux_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "os/unique_fd.h"

namespace velm {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

}  // namespace

void flush_written_range(int fd, std::uint64_t offset, std::uint64_t length, RangeFlush how) {
  // A start only begins writing dirty pages; the other way also waits for writes already under way
  // and for its own.
  const unsigned int flags =
      how == RangeFlush::start
          ? SYNC_FILE_RANGE_WRITE
          : SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  while (sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), flags) !=
             0 &&
         errno == EINTR) {
  }
}

bool kernel_copy_unsupported(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
         error == ENOTSUP;
}

FileStatus file_status_of(const struct stat& info) {
  FileStatus status;
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  status.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  // Holds the whole time, not just the fraction: 2 s and 5 ns give 2,000,000,005.
  status.modified_ns = status.modified * nanoseconds_per_second + info.st_mtim.tv_nsec;
  if (S_ISREG(info.st_mode)) {
    status.kind = FileKind::regular;
    status.size = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = FileKind::directory;
  } else if (S_ISBLK(info.st_mode)) {
    status.kind = FileKind::block_device;
    // A block device's size stays unset here, since st_size does not give its capacity.
    status.device_number = static_cast<std::uint64_t>(info.st_rdev);
    status.device_major = major(info.st_rdev);
    status.device_minor = minor(info.st_rdev);
  } else {
    status.kind = FileKind::other;
  }
  return status;
}

EntryName::EntryName(std::string_view name) {
  // The explicit length of 2 keeps the zero byte in the search set; as a plain literal it would
  // end at the '/'.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    error_ = EINVAL;
  } else if (name.size() > NAME_MAX) {
    error_ = ENAMETOOLONG;
  } else {
    // text_ starts zeroed and has one byte more than NAME_MAX, so even the longest name stays
    // terminated. A refused name leaves it empty.
    std::memcpy(text_, name.data(), name.size());
  }
}

Status write_all(int fd, std::string_view bytes, std::optional<std::uint64_t> offset) {
  while (!bytes.empty()) {
    const ssize_t count = offset
                              ? pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(*offset))
                              : write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    // No progress and no errno: repeating could loop forever, so it becomes EIO.
    if (count == 0) {
      return fail(EIO);
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
    if (offset) {
      *offset += static_cast<std::uint64_t>(count);
    }
  }
  return {};
}

bool wait_for_input(int fd, int timeout_ms) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + milliseconds(timeout_ms);
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    const int count = poll(&ready, 1, timeout_ms);
    if (count > 0) {
      // A hang-up counts as readable because the read then reports the end. POLLERR or POLLNVAL
      // alone gives false.
      return (ready.revents & (POLLIN | POLLHUP)) != 0;
    }
    if (count == 0 || errno != EINTR) {
      return false;
    }
    // After a signal only the time left is waited for, so repeated signals cannot stretch the
    // limit. Once it has passed, 0 allows one last look.
    if (timeout_ms != wait_forever) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      timeout_ms = left > 0 ? static_cast<int>(left) : 0;
    }
  }
}

}  // namespace velm

namespace velm {

// The member is set to -1 before the system call, so a second close returns 0 and cannot hit a
// reused descriptor number.
int UniqueFd::close() {
  if (fd_ < 0) {
    return 0;
  }
  const int result = ::close(std::exchange(fd_, -1));
  // EINTR: Linux has closed the descriptor all the same.
  return result == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace velm
