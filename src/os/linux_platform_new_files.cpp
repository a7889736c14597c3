// New files of the Linux platform that appear whole under their name or not
// at all: made without a name (O_TMPFILE) and linked in once written, or on
// a file system that makes no such files, under a hidden name renamed
// without replacing; and the reads that come from the disk.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "os/linux_platform.h"

namespace velm {

namespace {

constexpr int most_attempts = 100;
constexpr int name_letters = 8;
constexpr std::string_view hidden_prefix = ".velm-";
constexpr std::string_view letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// True for the errors of a file system or a kernel that makes no file without a name.
bool no_nameless_files(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A hidden name in the directory, as left temporaries are named (is_temporary_name).
std::string hidden_name(const std::string& directory, std::uint64_t& seed) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  std::string name = directory.empty() ? std::string() : directory + "/";
  name += hidden_prefix;
  std::uint64_t bits = seed >> 16;
  for (int i = 0; i < name_letters; ++i) {
    name += letters[bits % letters.size()];
    bits /= letters.size();
  }
  return name;
}

}  // namespace

Status LinuxPlatform::drop_cached(const FileHandle& file, std::uint64_t offset,
                                  std::uint64_t length) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  if (fdatasync(fd) != 0) {
    return fail(errno);
  }
  posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
  return {};
}

Result<FileHandle> LinuxPlatform::open_new_file(const std::string& directory) {
  const std::string where = directory.empty() ? std::string(".") : directory;
  UniqueFd fd(open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (fd.valid()) {
    return keep_open(std::move(fd));
  }
  if (!no_nameless_files(errno)) {
    return fail(errno);
  }
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(getpid()) << 32;
  for (int attempt = 0; attempt < most_attempts; ++attempt) {
    std::string path = hidden_name(directory, seed);
    fd = UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) {
      if (errno == EEXIST) {
        continue;
      }
      return fail(errno);
    }
    // Locked, so that a sweep of left temporaries takes it for a live one's.
    flock(fd.get(), LOCK_EX | LOCK_NB);
    FileHandle handle = keep_open(std::move(fd));
    named_new_files_[handle.id()] = std::move(path);
    return handle;
  }
  return fail(EEXIST);
}

Status LinuxPlatform::name_new_file(const FileHandle& file, const std::string& path,
                                    std::int64_t seconds) {
  const int fd = descriptor(file);
  if (fd < 0) {
    return fail(EBADF);
  }
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                             {.tv_sec = static_cast<time_t>(seconds), .tv_nsec = 0}};
  if (futimens(fd, times) != 0) {
    return fail(errno);
  }
  const auto named = named_new_files_.find(fd);
  if (named == named_new_files_.end()) {
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, own, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return fail(errno);
    }
    return {};
  }
  if (renameat2(AT_FDCWD, named->second.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return fail(errno);
    }
    // A file system that cannot rename without replacing: a link is never made over a name.
    if (link(named->second.c_str(), path.c_str()) != 0) {
      return fail(errno);
    }
    unlink(named->second.c_str());
  }
  named_new_files_.erase(named);
  return {};
}

}  // namespace velm
