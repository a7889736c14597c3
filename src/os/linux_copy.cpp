#include "os/linux_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "os/checked_open.h"
#include "os/linux_io.h"
#include "os/linux_signals.h"
#include "os/unique_fd.h"

namespace velm {

namespace {

constexpr std::size_t buffer_bytes = std::size_t{1} << 20;
constexpr std::size_t kernel_chunk_bytes = std::size_t{1} << 30;

bool kernel_copy_unsupported(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
         error == ENOTSUP;
}

Status copy_through_buffer(int in, int out) {
  // One buffer for the whole run: copies follow each other, never overlap.
  static const std::unique_ptr<char[]> buffer(new char[buffer_bytes]);
  for (;;) {
    const ssize_t count = read(in, buffer.get(), buffer_bytes);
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
            write_all(out, std::string_view(buffer.get(), static_cast<std::size_t>(count)));
        !written) {
      return written;
    }
  }
}

Status copy_data(int in, int out, DataTransfer transfer) {
  if (transfer == DataTransfer::kernel_copy) {
    for (;;) {
      const ssize_t count = copy_file_range(in, nullptr, out, nullptr, kernel_chunk_bytes, 0);
      if (count > 0) {
        continue;
      }
      if (count == 0) {
        // The end of the source, or a file system that cannot say; the
        // buffer loop below goes on from the same offsets and confirms it.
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
  return copy_through_buffer(in, out);
}

// A name no other file in dir has: created with O_EXCL, so an existing file
// is never reused. Hidden by its leading dot; a file system that takes only
// 8.3 names without a leading dot (msdos) gets VELMxxxx.TMP instead.
// Returns the descriptor, or -1 with errno set.
int create_temporary(const std::string& directory, mode_t mode, std::string& path) {
  static std::uint64_t counter = 0;
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t seed = now ^ (static_cast<std::uint64_t>(getpid()) << 32);
  bool short_names = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + ++counter;
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = short_names ? "VELM" : ".velm-";
    std::uint64_t bits = seed >> 16;
    for (int i = 0; i < (short_names ? 4 : 8); ++i) {
      name += digits[bits % 36];
      bits /= 36;
    }
    if (short_names) {
      name += ".TMP";
    }
    path = directory + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      return fd;
    }
    if ((errno == EINVAL || errno == ENAMETOOLONG) && !short_names) {
      short_names = true;
    } else if (errno != EEXIST) {
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// Best effort: the rename has happened, a failure here changes nothing.
void synchronise_directory(const std::string& directory) {
  const UniqueFd fd(
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) {
    fsync(fd.get());
  }
}

Status fill_temporary(int in, const struct stat& source_info, int out, DataTransfer transfer) {
  if (Status copied = copy_data(in, out, transfer); !copied) {
    return copied;
  }
  const timespec times[2] = {source_info.st_atim, source_info.st_mtim};
  // Some FAT mounts let only their owner set times; the data is still whole.
  if (futimens(out, times) != 0 && errno != EPERM && errno != EACCES) {
    return fail(errno);
  }
  return fsync(out) == 0 ? Status() : fail(errno);
}

// The temporary file being written, removed when a signal ends the process
// before the copy is complete.
const char* volatile unfinished_file = nullptr;

void remove_unfinished_file() {
  if (const char* path = unfinished_file) {
    unlink(path);
  }
}

}  // namespace

Status copy_replacing(const std::string& source, const std::string& target, DataTransfer transfer) {
  Result<UniqueFd> opened = open_checked(source, O_RDONLY);
  if (!opened) {
    return fail(opened.error());
  }
  UniqueFd in = std::move(*opened);
  struct stat source_info {};
  if (fstat(in.get(), &source_info) != 0) {
    return fail(errno);
  }
  const std::string directory = target.substr(0, target.rfind('/') + 1);
  std::string temporary;
  // Caught before the file exists, so that no moment is left in which a
  // signal could leave it behind.
  SavedSignals signals;
  catch_terminating_signals(signals, remove_unfinished_file);
  UniqueFd out(create_temporary(directory, source_info.st_mode & 0777, temporary));
  if (!out.valid()) {
    const int error = errno;
    release_terminating_signals(signals);
    return fail(error);
  }
  unfinished_file = temporary.c_str();
  int error = fill_temporary(in.get(), source_info, out.get(), transfer).error();
  in.reset();
  if (const int closing = out.close(); error == 0) {
    error = closing;
  }
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
  }
  unfinished_file = nullptr;
  release_terminating_signals(signals);
  if (error != 0) {
    unlink(temporary.c_str());
    return fail(error);
  }
  synchronise_directory(directory);
  return {};
}

}  // namespace velm
