#include "os/linux_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <span>
#include <string_view>

#include "os/checked_open.h"
#include "os/linux_io.h"
#include "os/temporary_file.h"
#include "os/unique_fd.h"
#include "os/write_behind.h"

namespace velm {

namespace {

Status copy_through_buffer(int in, int out, std::span<char> buffer, std::uint64_t done,
                           WriteBehind& behind, CopyProgress& progress) {
  const std::span<char> piece = buffer.first(std::min(buffer.size(), copy_piece_bytes));
  for (;;) {
    const ssize_t count = read(in, piece.data(), piece.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    if (count == 0) {
      return {};
    }
    if (Status written =
            write_all(out, std::string_view(piece.data(), static_cast<std::size_t>(count)));
        !written) {
      return written;
    }
    behind.written(done, static_cast<std::uint64_t>(count));
    done += static_cast<std::uint64_t>(count);
    progress.copied(done);
  }
}

// The bytes of a source that was not measured: the copy reads to its end.
constexpr std::uint64_t unknown_size = std::numeric_limits<std::uint64_t>::max();

// `expected`: the bytes a measured source holds; the kernel's copy stops there instead of
// asking once more for the end, and what grew past it shows in the check after the copy.
Status copy_data(int in, int out, DataTransfer transfer, std::span<char> buffer,
                 std::uint64_t expected, CopyProgress& progress) {
  std::uint64_t done = 0;
  WriteBehind behind(
      progress.watched()
          ? WriteBehind::Flush([out](std::uint64_t offset, std::uint64_t length, RangeFlush how) {
              flush_written_range(out, offset, length, how);
            })
          : WriteBehind::Flush());
  if (transfer == DataTransfer::kernel_copy) {
    for (;;) {
      const ssize_t count = copy_file_range(in, nullptr, out, nullptr, copy_piece_bytes, 0);
      if (count > 0) {
        behind.written(done, static_cast<std::uint64_t>(count));
        done += static_cast<std::uint64_t>(count);
        progress.copied(done);
        if (done == expected) {
          return {};
        }
        continue;
      }
      if (count == 0 && done != 0) {
        return {};  // the end of the source
      }
      if (count == 0) {
        // An empty source, or a file system that cannot say (such as
        // /proc); the buffer loop below goes on and confirms it.
        break;
      }
      if (errno == EINTR) {
        continue;
      }
      if (!kernel_copy_unsupported(errno)) {
        return fail(errno);
      }
      break;
    }
  }
  // Where the kernel stopped, if anywhere: both files' positions are past what it copied.
  return copy_through_buffer(in, out, buffer, done, behind, progress);
}

// Best effort: the rename has happened, a failure here changes nothing.
void synchronise_directory(const std::string& directory) {
  const UniqueFd fd(
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) {
    fsync(fd.get());
  }
}

Status fill(int in, const struct stat& source_info, int out, DataTransfer transfer,
            std::span<char> buffer, std::uint64_t expected, CopyProgress& progress) {
  if (Status copied = copy_data(in, out, transfer, buffer, expected, progress); !copied) {
    return copied;
  }
  const timespec times[2] = {source_info.st_atim, source_info.st_mtim};
  // Some FAT mounts let only their owner set times; the data is still whole.
  if (futimens(out, times) != 0 && errno != EPERM && errno != EACCES) {
    return fail(errno);
  }
  return fsync(out) == 0 ? Status() : fail(errno);
}

// True unless a measured source has changed since it was measured.
bool as_measured(int fd, const std::optional<Measured>& measured) {
  if (!measured) {
    return true;
  }
  struct stat info {};
  return fstat(fd, &info) == 0 && still_as_measured(file_status_of(info), *measured);
}

}  // namespace

Status copy_replacing(const std::string& source, const std::string& target, DataTransfer transfer,
                      CopyBuffer& buffer, const std::optional<Measured>& measured,
                      CopyProgress& progress) {
  struct stat source_info {};
  Result<UniqueFd> in = open_checked(source, O_RDONLY, Accepted::regular_file, 0, &source_info);
  if (!in) {
    return fail(in.error());
  }
  if (measured && !still_as_measured(file_status_of(source_info), *measured)) {
    return fail(ESTALE);
  }
  // Whatever the copy allocates, it allocates before the temporary file
  // exists.
  const std::span<char> memory = buffer.get();
  const std::string directory = target.substr(0, target.rfind('/') + 1);
  TemporaryFile temporary;
  if (Status created = temporary.create(directory, source_info.st_mode & 0777); !created) {
    return created;
  }
  const std::uint64_t expected = measured ? measured->size : unknown_size;
  if (Status filled =
          fill(in->get(), source_info, temporary.fd(), transfer, memory, expected, progress);
      !filled) {
    return as_measured(in->get(), measured) ? filled : Status(fail(ESTALE));
  }
  // A source written to while it was copied: the copy may hold a mix of old and new bytes.
  if (!as_measured(in->get(), measured)) {
    return fail(ESTALE);
  }
  in->reset();
  if (Status replaced = temporary.replace(target); !replaced) {
    return replaced;
  }
  synchronise_directory(directory);
  return {};
}

Status rewrite_replacing(const std::string& path, std::string_view bytes) {
  struct stat old {};
  const bool replaces = stat(path.c_str(), &old) == 0;
  const mode_t mode = replaces ? old.st_mode & 0777 : 0666;
  const std::string directory = path.substr(0, path.rfind('/') + 1);
  TemporaryFile temporary;
  if (Status created = temporary.create(directory, mode); !created) {
    return created;
  }
  if (Status written = write_all(temporary.fd(), bytes); !written) {
    return written;
  }
  // The old file's mode, which the umask may have cut; a FAT mount may not take it.
  if (replaces && fchmod(temporary.fd(), mode) != 0 && errno != EPERM) {
    return fail(errno);
  }
  if (fsync(temporary.fd()) != 0) {
    return fail(errno);
  }
  if (Status replaced = temporary.replace(path); !replaced) {
    return replaced;
  }
  synchronise_directory(directory);
  return {};
}

void synchronise_directory_of(const std::string& path) {
  synchronise_directory(path.substr(0, path.rfind('/') + 1));
}

}  // namespace velm
