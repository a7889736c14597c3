// The open files of the in-memory machine: the copy log and images.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/fake_platform.h"

namespace velm {

// Works after the log is closed too, as close_file leaves log_path alone. A log that isn't among
// the files reads as empty.
std::string FakePlatform::log() const {
  const auto it = files.find(log_path);
  return it == files.end() ? std::string() : it->second;
}

// The lock is tested first, so a locked log gives EWOULDBLOCK even if its folder is missing.
// Nothing is changed until all checks have passed.
Result<OpenedLog> FakePlatform::open_log(const std::string& path) {
  const std::string abs = absolute(path);
  if (locked.count(abs) != 0) {
    return fail(EWOULDBLOCK);
  }
  if (!is_directory(parent_of(abs))) {
    return fail(ENOENT);
  }
  if (is_directory(abs)) {
    return fail(EISDIR);
  }
  const bool created = files.try_emplace(abs).second;  // never cut here
  // log() finds the contents by this path, while write_file and close_file tell the log from other
  // files by the handle id kept below.
  log_path = abs;
  log_open = true;
  log_handle_id = ++last_handle_id;
  // The position starts at 0, so write_file goes over an existing log from its first byte and
  // doesn't append.
  open_files[log_handle_id] = OpenFile{abs, false, 0};
  return OpenedLog{FileHandle(*this, log_handle_id), created};
}

// Reading a source returns early and never looks at locks. The other modes check what is at the
// path first, then the lock, and create a file last.
Result<FileHandle> FakePlatform::open_locked(const std::string& path, OpenMode mode) {
  const std::string abs = absolute(path);
  if (mode == OpenMode::read_source) {
    if (const Result<const std::string*> file = regular_file(abs); !file) {
      return fail(file.error());
    }
    const int id = ++last_handle_id;
    open_files[id] = OpenFile{abs, false, 0};
    return FileHandle(*this, id);
  }
  // Devices are kept apart from files, so both places have to be asked.
  const bool device = block_devices.count(abs) != 0;
  const bool exists = device || files.count(abs) != 0;
  switch (mode) {
    case OpenMode::existing:
      if (!exists) {
        return fail(stat_path(abs).kind == FileKind::directory ? EISDIR : ENOENT);
      }
      break;
    case OpenMode::create_new: {
      // The second test catches what is neither a file nor a device, such as a directory.
      if (exists || stat_path(abs).kind != FileKind::absent) {
        return fail(EEXIST);
      }
      if (!is_directory(parent_of(abs))) {
        return fail(ENOENT);
      }
      break;
    }
    case OpenMode::read_source:
      break;
    case OpenMode::exclusive_device:
      if (!device) {
        // A regular file gives ENOTBLK, a path with neither file nor device ENOENT.
        return fail(exists ? ENOTBLK : ENOENT);
      }
      if (mounted_devices.count(abs) != 0) {
        return fail(EBUSY);
      }
      break;
  }
  if (locked.count(abs) != 0) {
    return fail(EAGAIN);
  }
  // Made only once the lock test has passed, so a refused open leaves no empty file behind.
  if (mode == OpenMode::create_new) {
    files[abs];
  }
  const int id = ++last_handle_id;
  open_files[id] = OpenFile{abs, device, 0};
  return FileHandle(*this, id);
}

std::string* FakePlatform::bytes_of(const FileHandle& file) {
  const auto it = open_files.find(file.id());
  if (!file.is_open() || it == open_files.end()) {
    return nullptr;
  }
  if (it->second.device) {
    return &device_contents[it->second.path];
  }
  if (it->second.unnamed) {
    return &unnamed_files[file.id()];
  }
  const auto contents = files.find(it->second.path);
  return contents == files.end() ? nullptr : &contents->second;
}

FileStatus FakePlatform::stat_file(const FileHandle& file) {
  const auto it = open_files.find(file.id());
  if (!file.is_open() || it == open_files.end()) {
    return {};
  }
  FileStatus status = stat_path(it->second.path);
  // The size is taken from the bytes the handle reaches, so it agrees with what read_at can
  // deliver.
  if (const std::string* bytes = bytes_of(file)) {
    status.size = bytes->size();
  }
  return status;
}

Result<std::size_t> FakePlatform::read_at(const FileHandle& file, std::uint64_t offset,
                                          std::span<char> buffer) {
  const std::string* bytes = bytes_of(file);
  if (bytes == nullptr) {
    return fail(EBADF);
  }
  if (offset >= bytes->size()) {
    return std::size_t{0};
  }
  const std::size_t count =
      std::min(buffer.size(), bytes->size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer.data(), bytes->data() + offset, count);
  misread(open_files.at(file.id()).path, offset, buffer.first(count));
  return count;
}

std::size_t FakePlatform::writes_to(const std::string& path) const {
  return static_cast<std::size_t>(std::count_if(
      writes.begin(), writes.end(), [&](const Write& write) { return write.path == path; }));
}

void FakePlatform::misread(const std::string& path, std::uint64_t offset,
                           std::span<char> bytes) const {
  const auto lies = misread_bytes.find(path);
  if (lies == misread_bytes.end()) {
    return;
  }
  for (auto at = lies->second.lower_bound(offset);
       at != lies->second.end() && *at < offset + bytes.size(); ++at) {
    bytes[static_cast<std::size_t>(*at - offset)] ^= 0x5A;
  }
}

Status FakePlatform::drop_cached(const FileHandle& file, std::uint64_t offset,
                                 std::uint64_t length) {
  if (bytes_of(file) == nullptr) {
    return fail(EBADF);
  }
  const std::string& path = open_files.at(file.id()).path;
  dropped_caches.push_back({path, offset, length, RangeFlush::finish});
  if (const auto failing = failing_syncs.find(path); failing != failing_syncs.end()) {
    return fail(failing->second);
  }
  return {};
}

Result<FileHandle> FakePlatform::open_new_file(const std::string& directory) {
  const std::string abs = absolute(directory);
  if (!is_directory(abs)) {
    return fail(stat_path(abs).kind == FileKind::absent ? ENOENT : ENOTDIR);
  }
  const int id = ++last_handle_id;
  open_files[id] = OpenFile{.path = abs, .device = false, .position = 0, .unnamed = true};
  unnamed_files[id].clear();
  return FileHandle(*this, id);
}

Status FakePlatform::name_new_file(const FileHandle& file, const std::string& path,
                                   std::int64_t seconds) {
  const auto open = open_files.find(file.id());
  if (!file.is_open() || open == open_files.end() || !open->second.unnamed) {
    return fail(EBADF);
  }
  const std::string abs = absolute(path);
  if (parent_of(abs) != open->second.path) {
    return fail(EXDEV);
  }
  if (stat_path(abs).kind != FileKind::absent || links.count(abs) != 0) {
    return fail(EEXIST);
  }
  constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
  files[abs] = std::move(unnamed_files[file.id()]);
  unnamed_files.erase(file.id());
  modified_times[abs] = seconds * nanoseconds_per_second;
  open->second.path = abs;
  open->second.unnamed = false;
  return {};
}

Status FakePlatform::write_at(const FileHandle& file, std::uint64_t offset, std::string_view data) {
  std::string* bytes = bytes_of(file);
  if (bytes == nullptr) {
    return fail(EBADF);
  }
  const std::string& path = open_files.at(file.id()).path;
  if (const auto failing = failing_writes.find(path); failing != failing_writes.end()) {
    return fail(failing->second);
  }
  // Another program's write, which comes before this one.
  for (auto other = writes_by_others.begin(); other != writes_by_others.end(); ++other) {
    if (other->path == path && other->before_write == writes_to(path)) {
      if (bytes->size() < other->offset + other->bytes.size()) {
        bytes->resize(static_cast<std::size_t>(other->offset + other->bytes.size()), '\0');
      }
      std::memcpy(bytes->data() + other->offset, other->bytes.data(), other->bytes.size());
      writes_by_others.erase(other);
      break;
    }
  }
  writes.push_back({path, offset, data.size(), signals_held});
  if (bytes->size() < offset + data.size()) {
    bytes->resize(static_cast<std::size_t>(offset + data.size()), '\0');
  }
  std::memcpy(bytes->data() + offset, data.data(), data.size());
  return {};
}

Status FakePlatform::copy_range(const FileHandle& from, std::uint64_t from_offset,
                                const FileHandle& to, std::uint64_t to_offset,
                                std::uint64_t length) {
  const std::string* source = bytes_of(from);
  if (source == nullptr || bytes_of(to) == nullptr) {
    return fail(EBADF);
  }
  if (from_offset + length > source->size()) {
    return fail(ENODATA);
  }
  // The piece is copied out first, as copied_from may replace the source's contents and write_at
  // may resize the very string it came from.
  const std::string part =
      source->substr(static_cast<std::size_t>(from_offset), static_cast<std::size_t>(length));
  // The source changes and the clock moves before the write, so a piece whose write fails has
  // still been counted.
  copied_from(open_files.at(from.id()).path);
  piece_copied(length);
  return write_at(to, to_offset, part);
}

// Writes at the handle's own position and moves it on, unlike write_at, which takes an offset and
// leaves the position alone. These writes aren't recorded in writes.
Status FakePlatform::write_file(const FileHandle& file, std::string_view data) {
  std::string* bytes = bytes_of(file);
  if (bytes == nullptr) {
    return fail(EBADF);
  }
  // Tested before the contents change, so a log that can't be written keeps what it had.
  if (file.id() == log_handle_id && log_writes_fail) {
    return fail(ENOSPC);
  }
  OpenFile& open = open_files.at(file.id());
  if (bytes->size() < open.position + data.size()) {
    bytes->resize(static_cast<std::size_t>(open.position + data.size()), '\0');
  }
  std::memcpy(bytes->data() + open.position, data.data(), data.size());
  open.position += data.size();
  return {};
}

Status FakePlatform::truncate_file(const FileHandle& file, std::uint64_t length) {
  std::string* bytes = bytes_of(file);
  if (bytes == nullptr) {
    return fail(EBADF);
  }
  // A device keeps its size: the call succeeds and does nothing.
  if (!open_files.at(file.id()).device) {
    bytes->resize(static_cast<std::size_t>(length), '\0');
  }
  return {};
}

Status FakePlatform::allocate_blocks(const FileHandle& file, std::uint64_t length) {
  std::string* bytes = bytes_of(file);
  if (bytes == nullptr) {
    return fail(EBADF);
  }
  const std::string& path = open_files.at(file.id()).path;
  // The failure is looked up by the file's folder, not by the file as in write_at and sync_file.
  if (const auto failing = failing_block_allocations.find(parent_of(path));
      failing != failing_block_allocations.end()) {
    return fail(failing->second);
  }
  // Allocation only grows a file; a length below the present size leaves it as it is.
  if (bytes->size() < length) {
    bytes->resize(static_cast<std::size_t>(length), '\0');
  }
  return {};
}

void FakePlatform::flush_range(const FileHandle& file, std::uint64_t offset, std::uint64_t length,
                               RangeFlush how) {
  // Only the request is recorded. A handle without contents is passed over silently, as there is
  // no status to return.
  if (bytes_of(file) != nullptr) {
    flushes.push_back({open_files.at(file.id()).path, offset, length, how});
  }
}

Status FakePlatform::sync_file(const FileHandle& file) {
  if (bytes_of(file) == nullptr) {
    return fail(EBADF);
  }
  const std::string& path = open_files.at(file.id()).path;
  // Counted before the failure is looked up, so failed syncs count as well.
  ++syncs[path];
  if (const auto failing = failing_syncs.find(path); failing != failing_syncs.end()) {
    return fail(failing->second);
  }
  return {};
}

void FakePlatform::close_file(int id) {
  open_files.erase(id);
  unnamed_files.erase(id);
  if (id == log_handle_id) {
    log_open = false;
  }
}

void FakePlatform::hold_signals(bool hold) { signals_held = hold; }

void FakePlatform::run_beside(const std::function<void()>& beside,
                              const std::function<void()>& own) {
  if (beside_first) {
    beside();
    own();
  } else {
    own();
    beside();
  }
}

LocalTime FakePlatform::local_time(std::int64_t seconds) {
  // The model's time zone is UTC. Days to a civil date (proleptic Gregorian
  // calendar).
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division rounds towards zero, so times before 1970 need a step back: -1 gives day 0 and rest
  // -1, which become day -1 and 86399, or 23:59:59 on 31 December 1969.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Counts days from 1 March of year 0, so that a leap day is the last day of its year and shifts
  // no month.
  days += 719468;
  // An era is 400 years or 146097 days. The subtraction for negative days makes the division round
  // down, which keeps day_of_era between 0 and 146096.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  // Takes out the leap days before dividing by 365. For 1700000000 seconds, days is 19675 + 719468
  // = 739143, era 5 and day_of_era 8658, so this gives (8658 - 5) / 365 = 23.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0. Continuing the example, day_of_year is 258, so month_index is
  // 1292 / 153 = 8 and the day 258 - 245 + 1 = 14: 14 November 2023.
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  // January and February end the shifted year, so they belong to the next calendar year.
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {
      static_cast<int>(year),        static_cast<int>(month),          static_cast<int>(day),
      static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

std::int64_t FakePlatform::seconds_of_local(const LocalTime& time) {
  // UTC, as local_time: a civil date to days (proleptic Gregorian calendar).
  const std::int64_t year = time.year - (time.month <= 2 ? 1 : 0);
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year =
      (153 * (time.month + (time.month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days = era * 146097 + day_of_era - 719468;
  return days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

std::int64_t FakePlatform::now_nanoseconds() {
  return 1'700'000'000'000'000'000;  // November 2023
}

Status FakePlatform::flush_console() { return status_of(console_error); }

std::int64_t FakePlatform::steady_nanoseconds() { return steady_time; }

// Moves the steady clock on by the same amount for each piece, whatever its size, so copying takes
// a time that tests can work out.
void FakePlatform::piece_copied(std::uint64_t bytes) {
  steady_time += piece_nanoseconds;
  copy_pieces.push_back(bytes);
}

void FakePlatform::write_error(std::string_view text) { errors += text; }

bool FakePlatform::error_is_terminal() { return error_terminal; }

std::size_t FakePlatform::error_columns() { return error_terminal ? error_width : 0; }

}  // namespace velm
