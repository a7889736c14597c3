#include "os/linux_platform.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "os/file_reading.h"
#include "os/linux_io.h"
#include "os/linux_signals.h"
#include "os/standard_output.h"

namespace velm {

LinuxPlatform::LinuxPlatform(std::string mount_table_path, std::chrono::milliseconds key_pause)
    : mount_table_path_(std::move(mount_table_path)), key_pause_(key_pause) {
  install_signal_handlers();
  look_at_standard_output();
}

LinuxPlatform::~LinuxPlatform() = default;

std::string LinuxPlatform::executable_path() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      return {};
    }
    // readlink cuts a long path without an error and adds no terminator. A result of 256 in a
    // buffer of 256 may therefore be incomplete and is asked for again with 512; 255 is certainly
    // whole.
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
      // getcwd ends the path with a zero byte, and what follows it in the buffer is not part of
      // the path.
      path.resize(path.find('\0'));
      return path;
    }
    // ERANGE alone means that the buffer was too small; after another error, such as a removed
    // directory, a larger one would not help.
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
  if (stat(path.c_str(), &info) != 0) {
    return {};
  }
  FileStatus status = file_status_of(info);
  status.readable = credentials_.may_read(info);
  return status;
}

std::vector<DirectoryEntry> LinuxPlatform::list_directory(const std::string& dir) {
  std::vector<DirectoryEntry> entries;
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) {
    return entries;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    // What the listing already says saves a stat for every name.
    FileKind kind = FileKind::absent;
    switch (entry->d_type) {
      case DT_REG:
        kind = FileKind::regular;
        break;
      case DT_DIR:
        kind = FileKind::directory;
        break;
      case DT_BLK:
        kind = FileKind::block_device;
        break;
      case DT_LNK:
      // Both stay FileKind::absent, which here means that the listing does not tell: what a link
      // leads to takes a stat_path.
      case DT_UNKNOWN:
        break;
      default:
        kind = FileKind::other;
        break;
    }
    entries.push_back({std::string(name), kind});
  }
  closedir(stream);
  return entries;
}

std::string LinuxPlatform::mount_table() {
  return read_file(*this, mount_table_path_).value_or(std::string());
}

Result<Allocation> LinuxPlatform::query_allocation(const std::string& dir) {
  struct statvfs info {};
  if (statvfs(dir.c_str(), &info) != 0) {
    return fail(errno);
  }
  Allocation allocation;
  // f_bavail counts in units of f_frsize and leaves out blocks reserved for root. With 4096 and
  // 1000 the space is 4,096,000 bytes.
  allocation.bytes_per_cluster = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  allocation.available_clusters = info.f_bavail;
  return allocation;
}

void LinuxPlatform::hold_signals(bool hold) {
  // Holding does not nest: one release ends it however often it was asked for. A signal that
  // arrives meanwhile stays pending and is delivered on release.
  pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &handled_signals(), nullptr);
}

void LinuxPlatform::know_zone() {
  // localtime_r need not look at TZ again; tzset does, but reads the zone
  // file again each time TZ is unset: only when TZ has changed.
  const char* zone = std::getenv("TZ");
  const std::optional<std::string> now_zone =
      zone == nullptr ? std::nullopt : std::optional<std::string>(zone);
  if (!zone_known_ || now_zone != last_zone_) {
    tzset();
    zone_known_ = true;
    last_zone_ = now_zone;
  }
}

std::int64_t LinuxPlatform::seconds_of_local(const LocalTime& time) {
  know_zone();
  constexpr int first_year = 1900;
  struct tm parts {};
  parts.tm_year = time.year - first_year;
  parts.tm_mon = time.month - 1;
  parts.tm_mday = time.day;
  parts.tm_hour = time.hour;
  parts.tm_min = time.minute;
  parts.tm_sec = time.second;
  // The moment as if the zone were UTC, less the zone's offset then; twice, for a moment near a
  // change of the offset. mktime would do the same, but looks at the zone's file every time.
  const time_t as_utc = timegm(&parts);
  const auto offset_at = [](time_t moment) {
    struct tm local {};
    return localtime_r(&moment, &local) != nullptr ? local.tm_gmtoff : 0;
  };
  const time_t first = as_utc - offset_at(as_utc);
  return static_cast<std::int64_t>(as_utc - offset_at(first));
}

LocalTime LinuxPlatform::local_time(std::int64_t seconds) {
  const auto moment = static_cast<time_t>(seconds);
  know_zone();
  struct tm parts {};
  if (localtime_r(&moment, &parts) == nullptr) {
    return {};
  }
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

namespace {

std::int64_t nanoseconds_of(clockid_t clock) {
  constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
  timespec now{};
  clock_gettime(clock, &now);
  // Widened before multiplying, so a narrow time_t cannot overflow: 2 s and 5 ns give
  // 2,000,000,005.
  return static_cast<std::int64_t>(now.tv_sec) * nanoseconds_per_second + now.tv_nsec;
}

}  // namespace

std::int64_t LinuxPlatform::now_nanoseconds() { return nanoseconds_of(CLOCK_REALTIME); }

// Unaffected by setting the clock, so differences between two readings measure elapsed time.
std::int64_t LinuxPlatform::steady_nanoseconds() { return nanoseconds_of(CLOCK_MONOTONIC); }

}  // namespace velm
