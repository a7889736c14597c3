#include "platform/linux_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/linux_copy.h"
#include "platform/linux_io.h"
#include "platform/linux_keys.h"

namespace velm {

LinuxPlatform::LinuxPlatform(std::string mount_table_path)
    : mount_table_path_(std::move(mount_table_path)) {
  // A write beyond the file size limit must fail with EFBIG and be reported
  // like any other failed write, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

LinuxPlatform::~LinuxPlatform() = default;

std::string LinuxPlatform::executable_path() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      return {};
    }
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);  // may have been cut short
  }
}

std::string LinuxPlatform::current_directory() {
  std::string path(256, '\0');
  for (;;) {
    if (getcwd(path.data(), path.size()) != nullptr) {
      path.resize(path.find('\0'));
      return path;
    }
    if (errno != ERANGE) {
      return {};
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> LinuxPlatform::environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

FileStatus LinuxPlatform::stat_path(const std::string& path) {
  struct stat info {};
  FileStatus status;
  if (stat(path.c_str(), &info) != 0) {
    return status;
  }
  if (S_ISREG(info.st_mode)) {
    status.kind = FileKind::regular;
    status.size = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = FileKind::directory;
  } else if (S_ISBLK(info.st_mode)) {
    status.kind = FileKind::block_device;
    status.device = static_cast<std::uint64_t>(info.st_rdev);
  } else {
    status.kind = FileKind::other;
  }
  return status;
}

std::vector<std::string> LinuxPlatform::list_directory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) {
    return names;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  closedir(stream);
  return names;
}

std::optional<std::string> LinuxPlatform::read_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::optional<std::string> contents = read_all(fd);
  close(fd);
  return contents;
}

int LinuxPlatform::append_file(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errno;
  }
  struct stat before {};
  int error = fstat(fd, &before) == 0 ? write_all(fd, bytes) : errno;
  if (error != 0 && S_ISREG(before.st_mode)) {
    // A disk that fills up in mid-line must not keep half a line.
    if (ftruncate(fd, before.st_size) != 0) {
      // Nothing more can be done; the write's error is the one to report.
    }
  }
  if (close(fd) != 0 && error == 0 && errno != EINTR) {
    error = errno;
  }
  return error;
}

std::string LinuxPlatform::mount_table() {
  return read_file(mount_table_path_).value_or(std::string());
}

Allocation LinuxPlatform::query_allocation(const std::string& dir) {
  Allocation allocation;
  struct statvfs info {};
  if (statvfs(dir.c_str(), &info) != 0) {
    allocation.error = errno;
    return allocation;
  }
  allocation.bytes_per_cluster = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  allocation.available_clusters = info.f_bavail;
  return allocation;
}

int LinuxPlatform::copy_file(const std::string& source, const std::string& target) {
  return copy_replacing(source, target, DataTransfer::kernel_copy);
}

int LinuxPlatform::open_log(const std::string& path) {
  // Not truncated at open: an existing log that another run holds locked
  // must stay as it is.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  // Only a regular file has a length to cut; a log on a device such as
  // /dev/null is written as it is.
  struct stat info {};
  if (fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool LinuxPlatform::write_log(int handle, std::string_view bytes) {
  return handle >= 0 && write_all(handle, bytes) == 0;
}

int LinuxPlatform::read_key() {
  std::fflush(stdout);
  return read_key_from(STDIN_FILENO);
}

void LinuxPlatform::write_console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace velm
