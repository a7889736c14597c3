// The file primitives of the Linux platform that work on an open file.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/checked_open.h"
#include "os/linux_io.h"
#include "os/linux_platform.h"

namespace velm {

Result<OpenedLog> LinuxPlatform::open_log(const std::string& path) {
  // Any kind of file: the log may be a device such as /dev/null. Without
  // waiting, a FIFO that nobody reads fails at once (ENXIO).
  constexpr int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
  constexpr int tries = 2;
  bool created = false;
  UniqueFd fd;
  // An existing file is opened as it is; a missing one is made with O_EXCL,
  // so that the run knows the file is its own.
  for (int attempt = 0; attempt < tries && !fd.valid(); ++attempt) {
    fd = UniqueFd(open(path.c_str(), flags));
    if (fd.valid() || errno != ENOENT) {
      break;
    }
    fd = UniqueFd(open(path.c_str(), flags | O_CREAT | O_EXCL, 0666));
    created = fd.valid();
    if (!fd.valid() && errno != EEXIST) {
      break;
    }
  }
  if (!fd.valid() && errno == EEXIST) {
    // A link that points nowhere: the file is made through it, as any
    // program that writes the name would make it, and is not counted as
    // made here.
    fd = UniqueFd(open(path.c_str(), flags | O_CREAT, 0666));
  }
  if (!fd.valid()) {
    return fail(errno);
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return fail(errno);
  }
  if (const int error = clear_nonblocking(fd.get()); error != 0) {
    return fail(error);
  }
  return OpenedLog{keep_open(std::move(fd)), created};
}

Result<FileHandle> LinuxPlatform::open_locked(const std::string& path, OpenMode mode) {
  if (mode == OpenMode::read_source) {
    Result<UniqueFd> fd = open_checked(path, O_RDONLY);
    if (!fd) {
      return fail(fd.error());
    }
    return keep_open(std::move(*fd));
  }
  // A link to an image is followed (the image is checked to be a floppy's
  // before anything is written); a new image is never made through one.
  int flags = O_RDWR;
  switch (mode) {
    case OpenMode::existing:
    case OpenMode::read_source:
      break;
    case OpenMode::create_new:
      flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case OpenMode::exclusive_device:
      // On a block device O_EXCL fails with EBUSY while it is mounted.
      flags |= O_EXCL;
      break;
  }
  Result<UniqueFd> fd = open_checked(path, flags, Accepted::regular_file_or_block_device);
  if (!fd) {
    return fail(fd.error());
  }
  if (flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    // A file made here and locked by nobody else is not left behind; one that another process
    // locked at once is that process's to remove.
    if (mode == OpenMode::create_new && error != EWOULDBLOCK) {
      unlink(path.c_str());
    }
    return fail(error);
  }
  return keep_open(std::move(*fd));
}

Status LinuxPlatform::copy_range(const FileHandle& from, std::uint64_t from_offset,
                                 const FileHandle& to, std::uint64_t to_offset,
                                 std::uint64_t length) {
  const int in = descriptor(from);
  const int out = descriptor(to);
  if (in < 0 || out < 0) {
    return fail(EBADF);
  }
  auto in_at = static_cast<off_t>(from_offset);
  auto out_at = static_cast<off_t>(to_offset);
  bool in_kernel = true;
  while (length > 0) {
    if (in_kernel) {
      const ssize_t count =
          copy_file_range(in, &in_at, out, &out_at, static_cast<std::size_t>(length), 0);
      if (count > 0) {
        length -= static_cast<std::uint64_t>(count);
        continue;
      }
      if (count == 0) {
        return fail(ENODATA);
      }
      if (errno == EINTR) {
        continue;
      }
      if (!kernel_copy_unsupported(errno)) {
        return fail(errno);
      }
      in_kernel = false;  // through a buffer from here on
    }
    const std::span<char> buffer = copy_buffer_.get();
    const std::size_t part =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    const ssize_t count = pread(in, buffer.data(), part, in_at);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return fail(errno);
    }
    if (count == 0) {
      return fail(ENODATA);
    }
    if (Status written = write_at(to, static_cast<std::uint64_t>(out_at),
                                  std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        !written) {
      return written;
    }
    in_at += count;
    out_at += count;
    length -= static_cast<std::uint64_t>(count);
  }
  return {};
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
  return write_all(fd, bytes, offset);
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

Status LinuxPlatform::allocate_blocks(const FileHandle& file, std::uint64_t length) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  int error = 0;
  do {
    error = posix_fallocate(fd, 0, static_cast<off_t>(length));
  } while (error == EINTR);
  return status_of(error);
}

Status LinuxPlatform::sync_file(const FileHandle& file) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  return fsync(fd) == 0 ? Status() : fail(errno);
}

void LinuxPlatform::flush_range(const FileHandle& file, std::uint64_t offset, std::uint64_t length,
                                RangeFlush how) {
  if (const int fd = descriptor(file); fd >= 0) {
    flush_written_range(fd, offset, length, how);
  }
}

void LinuxPlatform::close_file(int id) {
  // A new file that never got its name leaves none behind.
  if (const auto named = named_new_files_.find(id); named != named_new_files_.end()) {
    unlink(named->second.c_str());
    named_new_files_.erase(named);
  }
  open_files_.erase(id);
}

int LinuxPlatform::descriptor(const FileHandle& file) const {
  return file.is_open() && open_files_.count(file.id()) != 0 ? file.id() : -1;
}

FileHandle LinuxPlatform::keep_open(UniqueFd fd) {
  const int id = fd.get();
  open_files_[id] = std::move(fd);
  return FileHandle(*this, id);
}

}  // namespace velm
