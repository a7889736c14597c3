// The file primitives of the Linux platform that take a path.
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "os/checked_open.h"
#include "os/linux_copy.h"
#include "os/linux_io.h"
#include "os/linux_platform.h"

namespace velm {

namespace {

constexpr std::size_t piece_bytes = std::size_t{1} << 16;

// Reads to the end; a descriptor set to O_NONBLOCK (standard input may be)
// is waited for.
Status read_to_end(int fd, const PieceReader& read_piece) {
  const std::unique_ptr<char[]> buffer(new char[piece_bytes]);
  for (;;) {
    const ssize_t count = read(fd, buffer.get(), piece_bytes);
    if (count < 0) {
      if (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_input(fd))) {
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
  Result<UniqueFd> fd = open_checked(path, O_RDONLY);
  if (!fd) {
    return fail(fd.error());
  }
  return read_to_end(fd->get(), read_piece);
}

Status LinuxPlatform::read_from_disk(const std::string& path, const PieceReader& read_piece) {
  Result<UniqueFd> fd = open_checked(path, O_RDONLY);
  if (!fd) {
    return fail(fd.error());
  }
  // Clean pages are dropped; a file system that keeps nothing to flush may refuse the flush.
  if (fsync(fd->get()) != 0 && errno != EINVAL && errno != EROFS) {
    return fail(errno);
  }
  posix_fadvise(fd->get(), 0, 0, POSIX_FADV_DONTNEED);
  return read_to_end(fd->get(), read_piece);
}

Status LinuxPlatform::read_entry_pieces(const DirectoryHandle& dir, std::string_view name,
                                        const PieceReader& read_piece) {
  const EntryName entry(name);
  if (entry.error() != 0) {
    return fail(entry.error());
  }
  Result<UniqueFd> fd = open_checked_at(dir.id(), entry.c_str(), O_RDONLY);
  if (!fd) {
    return fail(fd.error());
  }
  return read_to_end(fd->get(), read_piece);
}

Status LinuxPlatform::read_standard_input(const PieceReader& read_piece) {
  return read_to_end(STDIN_FILENO, read_piece);
}

FileStatus LinuxPlatform::standard_input_status() {
  struct stat info {};
  return fstat(STDIN_FILENO, &info) == 0 ? file_status_of(info) : FileStatus{};
}

Status LinuxPlatform::read_stream(const std::string& path, const PieceReader& read_piece) {
  // Waited for: a FIFO opens once it has a writer, as cat would open it.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return fail(errno);
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    return fail(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return fail(EISDIR);
  }
  return read_to_end(fd.get(), read_piece);
}

Result<std::string> LinuxPlatform::read_file_end(const std::string& path, std::size_t bytes) {
  struct stat info {};
  Result<UniqueFd> fd = open_checked(path, O_RDONLY, Accepted::regular_file, 0666, &info);
  if (!fd) {
    return fail(fd.error());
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
  struct stat before {};
  constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW;
  Result<UniqueFd> fd = open_checked(path, flags, Accepted::regular_file, 0666, &before);
  if (!fd && fd.error() == ENOENT) {
    fd = open_checked(path, flags | O_CREAT | O_EXCL, Accepted::regular_file, 0666, &before);
    appended.created = fd.ok();
  }
  if (!fd) {
    return fail(fd.error());
  }
  appended.previous_length = static_cast<std::uint64_t>(before.st_size);
  int error = write_all(fd->get(), bytes).error();
  if (error != 0) {
    // A disk that fills up in mid-line must not keep half a line.
    if (ftruncate(fd->get(), before.st_size) != 0) {
      // Nothing more can be done; the write's error is the one to report.
    }
  }
  if (const int closing = fd->close(); error == 0) {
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
  Result<UniqueFd> fd = open_checked(path, O_WRONLY | O_NOFOLLOW);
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

Result<std::string> LinuxPlatform::read_link(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      return fail(errno);
    }
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);  // may have been cut short
  }
}

Status LinuxPlatform::copy_file(const std::string& source, const std::string& target,
                                const std::optional<Measured>& measured, CopyProgress& progress) {
  return copy_replacing(source, target, DataTransfer::kernel_copy, copy_buffer_, measured,
                        progress);
}

Status LinuxPlatform::rewrite_file(const std::string& path, std::string_view bytes) {
  return rewrite_replacing(path, bytes);
}

Status LinuxPlatform::rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return fail(errno);
    }
    // A file system that cannot rename without replacing: a link is never made over a name.
    if (link(from.c_str(), to.c_str()) != 0) {
      return fail(errno);
    }
    // The file has its name; an old name left behind is only a second link to it.
    unlink(from.c_str());
  }
  synchronise_directory_of(to);
  return {};
}

Status LinuxPlatform::make_directory(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 ? Status() : fail(errno);
}

Status LinuxPlatform::set_modified_time(const std::string& path, std::int64_t seconds) {
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                             {.tv_sec = static_cast<time_t>(seconds), .tv_nsec = 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? Status()
                                                                            : fail(errno);
}

bool LinuxPlatform::forbids_replacing(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
    return false;  // none, or a link, which a copy replaces and never writes through
  }
  // Root may write any file: the mode still says the file is read-only.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
      (access(path.c_str(), W_OK) != 0 && errno == EACCES)) {
    return true;
  }
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  std::uint32_t attributes = 0;
  // Elsewhere than on FAT the ioctl fails: there are no such attributes to see.
  return fd.valid() && ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 &&
         (attributes & (ATTR_RO | ATTR_HIDDEN | ATTR_SYS)) != 0;
}

}  // namespace velm
