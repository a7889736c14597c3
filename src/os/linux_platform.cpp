#include "os/linux_platform.h"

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

#include "os/linux_copy.h"
#include "os/linux_io.h"
#include "os/linux_keys.h"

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
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  if (S_ISREG(info.st_mode)) {
    status.kind = FileKind::regular;
    status.size = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = FileKind::directory;
  } else if (S_ISBLK(info.st_mode)) {
    status.kind = FileKind::block_device;
    status.device_number = static_cast<std::uint64_t>(info.st_rdev);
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

Result<std::string> LinuxPlatform::read_file(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return fail(errno);
  }
  return read_all(fd.get());
}

Status LinuxPlatform::append_file(const std::string& path, std::string_view bytes) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    return fail(errno);
  }
  struct stat before {};
  int error = fstat(fd.get(), &before) == 0 ? write_all(fd.get(), bytes).error() : errno;
  if (error != 0 && S_ISREG(before.st_mode)) {
    // A disk that fills up in mid-line must not keep half a line.
    if (ftruncate(fd.get(), before.st_size) != 0) {
      // Nothing more can be done; the write's error is the one to report.
    }
  }
  if (const int closing = fd.close(); error == 0) {
    error = closing;
  }
  return status_of(error);
}

std::string LinuxPlatform::mount_table() {
  return read_file(mount_table_path_).value_or(std::string());
}

Result<Allocation> LinuxPlatform::query_allocation(const std::string& dir) {
  struct statvfs info {};
  if (statvfs(dir.c_str(), &info) != 0) {
    return fail(errno);
  }
  Allocation allocation;
  allocation.bytes_per_cluster = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  allocation.available_clusters = info.f_bavail;
  return allocation;
}

Status LinuxPlatform::copy_file(const std::string& source, const std::string& target) {
  return copy_replacing(source, target, DataTransfer::kernel_copy);
}

Result<FileHandle> LinuxPlatform::open_log(const std::string& path) {
  // Not truncated at open: an existing log that another run holds locked
  // must stay as it is.
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    return fail(errno);
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return fail(errno);
  }
  // Only a regular file has a length to cut; a log on a device such as
  // /dev/null is written as it is.
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || (S_ISREG(info.st_mode) && ftruncate(fd.get(), 0) != 0)) {
    return fail(errno);
  }
  const int id = fd.get();
  open_files_[id] = std::move(fd);
  return FileHandle(*this, id);
}

Status LinuxPlatform::write_file(const FileHandle& file, std::string_view bytes) {
  if (open_files_.count(file.id()) == 0) {
    return fail(EBADF);
  }
  return write_all(file.id(), bytes);
}

void LinuxPlatform::close_file(int id) { open_files_.erase(id); }

int LinuxPlatform::read_key() {
  std::fflush(stdout);
  return read_key_from(STDIN_FILENO);
}

void LinuxPlatform::write_console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace velm
