#include "os/checked_open.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace velm {

int clear_nonblocking(int fd) {
  const int status_flags = fcntl(fd, F_GETFL);
  if (status_flags < 0 || fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return errno;
  }
  return 0;
}

Result<UniqueFd> open_checked(const std::string& path, int flags, Accepted accepted, mode_t mode,
                              struct stat* info_out) {
  return open_checked_at(AT_FDCWD, path.c_str(), flags, accepted, mode, info_out);
}

Result<UniqueFd> open_checked_at(int dir_fd, const char* name, int flags, Accepted accepted,
                                 mode_t mode, struct stat* info_out) {
  UniqueFd fd(openat(dir_fd, name, flags | O_NONBLOCK | O_CLOEXEC, mode));
  if (!fd.valid()) {
    // A FIFO without a reader, opened for writing, or a device without its
    // hardware: not a regular file either.
    return fail(errno == ENXIO ? EINVAL : errno);
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    return fail(errno);
  }
  const bool kind_accepted =
      S_ISREG(info.st_mode) ||
      (accepted == Accepted::regular_file_or_block_device && S_ISBLK(info.st_mode));
  if (!kind_accepted) {
    return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  // O_NONBLOCK changes nothing on a regular file; a device keeps the flags it
  // was opened with, less O_NONBLOCK (F_SETFL changes only the status flags,
  // and needs no F_GETFL first).
  if (!S_ISREG(info.st_mode) && fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(errno);
  }
  if (info_out != nullptr) {
    *info_out = info;
  }
  return fd;
}

}  // namespace velm
