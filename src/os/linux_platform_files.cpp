// The file primitives of the Linux platform.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "os/linux_copy.h"
#include "os/linux_io.h"
#include "os/linux_platform.h"

namespace velm {

namespace {

constexpr std::size_t piece_bytes = std::size_t{1} << 16;

// Opened without waiting (a FIFO or a device would block an open or a
// read), then checked to be a regular file; reads go on as usual.
Result<UniqueFd> open_regular(const std::string& path, int flags) {
  UniqueFd fd(open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    return fail(errno);
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    return fail(errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  const int status_flags = fcntl(fd.get(), F_GETFL);
  if (status_flags < 0 || fcntl(fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return fail(errno);
  }
  return fd;
}

Status read_stream(int fd, const PieceReader& read_piece) {
  const std::unique_ptr<char[]> buffer(new char[piece_bytes]);
  for (;;) {
    const ssize_t count = read(fd, buffer.get(), piece_bytes);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    if (count == 0 ||
        !read_piece(std::string_view(buffer.get(), static_cast<std::size_t>(count)))) {
      return {};
    }
  }
}

}  // namespace

Status LinuxPlatform::read_pieces(const std::string& path, const PieceReader& read_piece) {
  Result<UniqueFd> fd = open_regular(path, O_RDONLY);
  if (!fd) {
    return fail(fd.error());
  }
  return read_stream(fd->get(), read_piece);
}

Status LinuxPlatform::read_standard_input(const PieceReader& read_piece) {
  return read_stream(STDIN_FILENO, read_piece);
}

Result<std::string> LinuxPlatform::read_file_end(const std::string& path, std::size_t bytes) {
  Result<UniqueFd> fd = open_regular(path, O_RDONLY);
  if (!fd) {
    return fail(fd.error());
  }
  struct stat info {};
  if (fstat(fd->get(), &info) != 0) {
    return fail(errno);
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t start = size > bytes ? size - bytes : 0;
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  std::size_t used = 0;
  while (used < tail.size()) {
    const ssize_t count =
        pread(fd->get(), tail.data() + used, tail.size() - used, static_cast<off_t>(start + used));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return fail(errno);
    }
    if (count == 0) {
      break;
    }
    used += static_cast<std::size_t>(count);
  }
  tail.resize(used);
  return tail;
}

Result<Appended> LinuxPlatform::append_file(const std::string& path, std::string_view bytes) {
  Appended appended;
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid() && errno == ENOENT) {
    fd.reset(
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    appended.created = fd.valid();
  }
  if (!fd.valid()) {
    return fail(errno);
  }
  struct stat before {};
  if (fstat(fd.get(), &before) != 0) {
    return fail(errno);
  }
  if (!S_ISREG(before.st_mode)) {
    return fail(S_ISDIR(before.st_mode) ? EISDIR : EINVAL);
  }
  appended.previous_length = static_cast<std::uint64_t>(before.st_size);
  int error = write_all(fd.get(), bytes).error();
  if (error != 0) {
    // A disk that fills up in mid-line must not keep half a line.
    if (ftruncate(fd.get(), before.st_size) != 0) {
      // Nothing more can be done; the write's error is the one to report.
    }
  }
  if (const int closing = fd.close(); error == 0) {
    error = closing;
  }
  if (error != 0) {
    if (appended.created) {
      unlink(path.c_str());
    }
    return fail(error);
  }
  return appended;
}

Status LinuxPlatform::truncate_path(const std::string& path, std::uint64_t length) {
  Result<UniqueFd> fd = open_regular(path, O_WRONLY | O_NOFOLLOW);
  if (!fd) {
    return fail(fd.error());
  }
  if (ftruncate(fd->get(), static_cast<off_t>(length)) != 0) {
    return fail(errno);
  }
  return status_of(fd->close());
}

Status LinuxPlatform::remove_file(const std::string& path) {
  return unlink(path.c_str()) == 0 ? Status() : fail(errno);
}

Result<FileHandle> LinuxPlatform::open_log(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    return fail(errno);
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return fail(errno);
  }
  const int status_flags = fcntl(fd.get(), F_GETFL);
  if (status_flags < 0 || fcntl(fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return fail(errno);
  }
  return keep_open(std::move(fd));
}

Result<FileHandle> LinuxPlatform::open_locked(const std::string& path, OpenMode mode) {
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
  switch (mode) {
    case OpenMode::existing:
      break;
    case OpenMode::create_new:
      flags |= O_CREAT | O_EXCL;
      break;
    case OpenMode::exclusive_device:
      // On a block device O_EXCL fails with EBUSY while it is mounted.
      flags |= O_EXCL;
      break;
  }
  UniqueFd fd(open(path.c_str(), flags, 0666));
  if (!fd.valid()) {
    return fail(errno);
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? EAGAIN : errno);
  }
  return keep_open(std::move(fd));
}

FileStatus LinuxPlatform::stat_file(const FileHandle& file) {
  const int fd = descriptor(file);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    return {};
  }
  FileStatus status = file_status_of(info);
  if (status.kind == FileKind::block_device) {
    std::uint64_t bytes = 0;
    if (ioctl(fd, BLKGETSIZE64, &bytes) == 0) {
      status.size = bytes;
    }
  }
  return status;
}

Result<std::size_t> LinuxPlatform::read_at(const FileHandle& file, std::uint64_t offset,
                                           std::span<char> buffer) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  for (;;) {
    const ssize_t count = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      return fail(errno);
    }
  }
}

Status LinuxPlatform::write_at(const FileHandle& file, std::uint64_t offset,
                               std::string_view bytes) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  while (!bytes.empty()) {
    const ssize_t count = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    if (count == 0) {
      return fail(EIO);
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
    offset += static_cast<std::uint64_t>(count);
  }
  return {};
}

Status LinuxPlatform::write_file(const FileHandle& file, std::string_view bytes) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  return write_all(fd, bytes);
}

Status LinuxPlatform::truncate_file(const FileHandle& file, std::uint64_t length) {
  const int fd = descriptor(file);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    return fail(fd < 0 ? EBADF : errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return {};
  }
  return ftruncate(fd, static_cast<off_t>(length)) == 0 ? Status() : fail(errno);
}

Status LinuxPlatform::sync_file(const FileHandle& file) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  return fsync(fd) == 0 ? Status() : fail(errno);
}

void LinuxPlatform::close_file(int id) { open_files_.erase(id); }

int LinuxPlatform::descriptor(const FileHandle& file) const {
  return file.is_open() && open_files_.count(file.id()) != 0 ? file.id() : -1;
}

FileHandle LinuxPlatform::keep_open(UniqueFd fd) {
  const int id = fd.get();
  open_files_[id] = std::move(fd);
  return FileHandle(*this, id);
}

Status LinuxPlatform::copy_file(const std::string& source, const std::string& target) {
  return copy_replacing(source, target, DataTransfer::kernel_copy);
}

}  // namespace velm
