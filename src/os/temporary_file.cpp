#include "os/temporary_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "os/linux_signals.h"

namespace velm {

namespace {

constexpr int most_attempts = 100;
constexpr int long_name_letters = 8;
constexpr int short_name_letters = 4;
constexpr std::string_view hidden_prefix = ".velm-";
constexpr std::string_view name_letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A name for the given attempt; the seed makes names of concurrent runs
// differ.
std::string candidate_name(std::uint64_t& seed, bool short_names) {
  static std::uint64_t counter = 0;
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + ++counter;
  std::string name = short_names ? "VELM" : std::string(hidden_prefix);
  std::uint64_t bits = seed >> 16;
  for (int i = 0; i < (short_names ? short_name_letters : long_name_letters); ++i) {
    name += name_letters[bits % name_letters.size()];
    bits /= name_letters.size();
  }
  if (short_names) {
    name += ".TMP";
  }
  return name;
}

// Locks the new file at path, open as fd. False when it is no longer ours: a sweep of left
// temporaries took it for one between its making and the lock (it holds the lock, or it has
// removed the name). A file system without locks leaves it unlocked: no sweep can lock it either.
bool lock_new(int fd, const std::string& path) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return errno != EWOULDBLOCK;
  }
  struct stat open_file {};
  struct stat named {};
  return fstat(fd, &open_file) == 0 && lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

bool is_temporary_name(std::string_view name) {
  return name.size() == hidden_prefix.size() + long_name_letters &&
         name.starts_with(hidden_prefix) &&
         name.substr(hidden_prefix.size()).find_first_not_of(name_letters) ==
             std::string_view::npos;
}

TemporaryFile::~TemporaryFile() { remove(); }

Status TemporaryFile::create(const std::string& directory, mode_t mode) {
  remove();
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  static const auto process = static_cast<std::uint64_t>(getpid());
  std::uint64_t seed = now ^ (process << 32);
  bool short_names = false;
  for (int attempt = 0; attempt < most_attempts; ++attempt) {
    std::string path = directory + candidate_name(seed, short_names);
    int error = 0;
    {
      // From before the file exists until it is registered, so that no
      // moment is left in which a signal could leave it behind.
      const BlockedSignals blocked;
      fd_.reset(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (fd_.valid() && lock_new(fd_.get(), path)) {
        path_ = std::move(path);
        set_unfinished_file(path_.c_str());
        registered_ = true;
        return {};
      }
      error = fd_.valid() ? EEXIST : errno;  // a sweep has it: another name
      fd_.reset();
    }
    if ((error == EINVAL || error == ENAMETOOLONG) && !short_names) {
      short_names = true;
    } else if (error != EEXIST) {
      return fail(error);
    }
  }
  return fail(EEXIST);
}

Status TemporaryFile::replace(const std::string& target) {
  if (!registered_) {
    return fail(EBADF);
  }
  // Renamed while still locked, so that no sweep takes it for a left one; its
  // callers have flushed it (fsync), so closing it afterwards can lose nothing.
  // A signal between the rename and the line after it removes nothing: the
  // temporary name is gone by then.
  if (rename(path_.c_str(), target.c_str()) != 0) {
    return fail(errno);
  }
  set_unfinished_file(nullptr);
  registered_ = false;
  fd_.reset();
  return {};
}

void TemporaryFile::remove() {
  fd_.reset();
  if (registered_) {
    const BlockedSignals blocked;
    unlink(path_.c_str());
    set_unfinished_file(nullptr);
    registered_ = false;
  }
}

}  // namespace velm
