// The directory primitives of the Linux platform: directories held open,
// their entries listed and examined relative to them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "os/linux_io.h"
#include "os/linux_platform.h"

namespace velm {

namespace {

// O_DIRECTORY makes opening anything else fail with ENOTDIR, so a handle always stands for a
// directory.
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Enough for a few hundred entries a call.
constexpr std::size_t listing_bytes = std::size_t{1} << 15;

// Some file systems do not fill in the type; unknown tells the caller to ask stat_entry.
EntryKind entry_kind(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::regular;
    case DT_DIR:
      return EntryKind::directory;
    case DT_LNK:
      return EntryKind::symbolic_link;
    case DT_UNKNOWN:
      return EntryKind::unknown;
    default:
      return EntryKind::other;
  }
}

}  // namespace

Result<DirectoryHandle> LinuxPlatform::open_directory(const std::string& path) {
  const int fd = open(path.c_str(), directory_flags);
  if (fd < 0) {
    return fail(errno);
  }
  return DirectoryHandle(*this, fd);
}

Result<DirectoryHandle> LinuxPlatform::open_subdirectory(const DirectoryHandle& parent,
                                                         std::string_view name) {
  // The name comes as a view without a terminating zero. EntryName provides the C string for
  // openat, or an error for a name it refuses.
  const EntryName entry(name);
  if (entry.error() != 0) {
    return fail(entry.error());
  }
  // Relative to the open parent, so the lookup stays in that directory even if its path is renamed
  // or replaced meanwhile.
  const int fd = openat(parent.id(), entry.c_str(), directory_flags | O_NOFOLLOW);
  if (fd < 0) {
    return fail(errno);
  }
  return DirectoryHandle(*this, fd);
}

FileStatus LinuxPlatform::stat_directory(const DirectoryHandle& dir) {
  struct stat info {};
  if (!dir.is_open() || fstat(dir.id(), &info) != 0) {
    return {};
  }
  return file_status_of(info);
}

Status LinuxPlatform::list_entries(const DirectoryHandle& dir, const EntryReader& read) {
  if (!dir.is_open()) {
    return fail(EBADF);
  }
  // The listing starts at the beginning even when the directory was listed before.
  if (lseek(dir.id(), 0, SEEK_SET) != 0) {
    return fail(errno);
  }
  alignas(dirent64) char buffer[listing_bytes];
  for (;;) {
    const ssize_t count = getdents64(dir.id(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    // Zero is the end of the directory, not an error.
    if (count == 0) {
      return {};
    }
    for (ssize_t at = 0; at < count;) {
      dirent64 entry;
      // The records are packed by their own lengths: copy the fixed part out.
      std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
      const char* name = buffer + at + offsetof(dirent64, d_name);
      // Names are padded with zeros to the record's length. For "abc" a record has 24 bytes and
      // the name starts at 19: of the 5 bytes left, strnlen takes 3. The bound keeps it inside the
      // record.
      const std::string_view text(name, strnlen(name, entry.d_reclen - offsetof(dirent64, d_name)));
      if (text != "." && text != "..") {
        // The view points into the buffer, which the next getdents64 overwrites: a reader that
        // keeps the name must copy it.
        read(text, entry_kind(entry.d_type));
      }
      at += entry.d_reclen;
    }
  }
}

Result<EntryStatus> LinuxPlatform::stat_entry(const DirectoryHandle& dir, std::string_view name) {
  const EntryName entry(name);
  if (entry.error() != 0) {
    return fail(entry.error());
  }
  struct stat info {};
  if (fstatat(dir.id(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(errno);
  }
  EntryStatus status;
  if (!S_ISLNK(info.st_mode)) {
    status.status = file_status_of(info);
    status.status.readable = credentials_.may_read(info);
    return status;
  }
  status.link = true;
  if (fstatat(dir.id(), entry.c_str(), &info, 0) == 0) {
    status.status = file_status_of(info);
    status.status.readable = credentials_.may_read(info);
  }
  return status;
}

void LinuxPlatform::close_directory(int id) {
  // A negative id belongs to a handle that holds no directory.
  if (id >= 0) {
    close(id);
  }
}

}  // namespace velm
