#include "os/temporary_file.h"

#include <fcntl.h>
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

// A name for the given attempt; the seed makes names of concurrent runs
// differ.
std::string candidate_name(std::uint64_t& seed, bool short_names) {
  static std::uint64_t counter = 0;
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + ++counter;
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = short_names ? "VELM" : ".velm-";
  std::uint64_t bits = seed >> 16;
  for (int i = 0; i < (short_names ? short_name_letters : long_name_letters); ++i) {
    name += digits[bits % 36];
    bits /= 36;
  }
  if (short_names) {
    name += ".TMP";
  }
  return name;
}

}  // namespace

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
      if (fd_.valid()) {
        path_ = std::move(path);
        set_unfinished_file(path_.c_str());
        registered_ = true;
        return {};
      }
      error = errno;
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
  if (const int error = fd_.close(); error != 0) {
    return fail(error);
  }
  // A signal between the rename and the line after it removes nothing: the
  // temporary name is gone by then.
  if (rename(path_.c_str(), target.c_str()) != 0) {
    return fail(errno);
  }
  set_unfinished_file(nullptr);
  registered_ = false;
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
