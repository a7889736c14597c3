// The platform on Linux.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "os/copy_buffer.h"
#include "os/credentials.h"
#include "os/linux_keys.h"
#include "os/platform.h"
#include "os/unique_fd.h"

namespace velm {

// The first one a process makes installs the signal handlers (see
// linux_signals.h). key_pause: how long the bytes of one key may lag behind
// each other at a terminal (see linux_keys.h); settable for the tests.
class LinuxPlatform : public Platform {
 public:
  explicit LinuxPlatform(std::string mount_table_path = "/proc/self/mountinfo",
                         std::chrono::milliseconds key_pause = default_key_pause);
  ~LinuxPlatform() override;
  // The platform owns its open descriptors and hands out handles made with a reference to itself,
  // so it has to stay one object in one place.
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  std::string executable_path() override;
  std::string current_directory() override;
  std::optional<std::string> environment(const std::string& name) override;
  FileStatus stat_path(const std::string& path) override;
  std::vector<DirectoryEntry> list_directory(const std::string& dir) override;
  Status read_pieces(const std::string& path, const PieceReader& read) override;
  Status read_standard_input(const PieceReader& read) override;
  FileStatus standard_input_status() override;
  Status read_from_disk(const std::string& path, const PieceReader& read) override;
  Status read_stream(const std::string& path, const PieceReader& read) override;
  Result<std::string> read_file_end(const std::string& path, std::size_t bytes) override;
  Result<Appended> append_file(const std::string& path, std::string_view bytes) override;
  Status truncate_path(const std::string& path, std::uint64_t length) override;
  Status remove_file(const std::string& path) override;
  Result<std::string> read_link(const std::string& path) override;
  std::string mount_table() override;
  Result<Allocation> query_allocation(const std::string& dir) override;
  Status copy_file(const std::string& source, const std::string& target,
                   const std::optional<Measured>& measured, CopyProgress& progress) override;
  Status rewrite_file(const std::string& path, std::string_view bytes) override;
  Status rename_no_replace(const std::string& from, const std::string& to) override;
  bool forbids_replacing(const std::string& path) override;
  Status make_directory(const std::string& path) override;
  Status set_modified_time(const std::string& path, std::int64_t seconds) override;
  Result<DirectoryHandle> open_directory(const std::string& path) override;
  Result<DirectoryHandle> open_subdirectory(const DirectoryHandle& parent,
                                            std::string_view name) override;
  FileStatus stat_directory(const DirectoryHandle& dir) override;
  Status list_entries(const DirectoryHandle& dir, const EntryReader& read) override;
  Result<EntryStatus> stat_entry(const DirectoryHandle& dir, std::string_view name) override;
  Status read_entry_pieces(const DirectoryHandle& dir, std::string_view name,
                           const PieceReader& read) override;
  void close_directory(int id) override;
  Result<OpenedLog> open_log(const std::string& path) override;
  Result<FileHandle> open_locked(const std::string& path, OpenMode mode) override;
  FileStatus stat_file(const FileHandle& file) override;
  Result<std::size_t> read_at(const FileHandle& file, std::uint64_t offset,
                              std::span<char> buffer) override;
  Status copy_range(const FileHandle& from, std::uint64_t from_offset, const FileHandle& to,
                    std::uint64_t to_offset, std::uint64_t length) override;
  Status write_at(const FileHandle& file, std::uint64_t offset, std::string_view bytes) override;
  Status write_file(const FileHandle& file, std::string_view bytes) override;
  Status truncate_file(const FileHandle& file, std::uint64_t length) override;
  Status allocate_blocks(const FileHandle& file, std::uint64_t length) override;
  Status sync_file(const FileHandle& file) override;
  void flush_range(const FileHandle& file, std::uint64_t offset, std::uint64_t length,
                   RangeFlush how) override;
  Status drop_cached(const FileHandle& file, std::uint64_t offset, std::uint64_t length) override;
  Result<FileHandle> open_new_file(const std::string& directory) override;
  Status name_new_file(const FileHandle& file, const std::string& path,
                       std::int64_t seconds) override;
  void close_file(int id) override;
  void hold_signals(bool hold) override;
  void run_beside(const std::function<void()>& beside, const std::function<void()>& own) override;
  LocalTime local_time(std::int64_t seconds) override;
  std::int64_t seconds_of_local(const LocalTime& time) override;
  std::int64_t now_nanoseconds() override;
  std::int64_t steady_nanoseconds() override;
  int read_key() override;
  void write_console(std::string_view text) override;
  Status flush_console() override;
  void write_error(std::string_view text) override;
  bool error_is_terminal() override;
  std::size_t error_columns() override;

 private:
  // The descriptor of a file opened here, -1 when the handle is not one of them.
  int descriptor(const FileHandle& file) const;
  FileHandle keep_open(UniqueFd fd);
  // Flushes standard output, keeping the first failure for flush_console.
  void flush_standard_output();
  // Call it right after the failure with the errno of that call; 0 is stored as EIO, so that a
  // failure can never read as success.
  void remember_console_error(int error);

  std::string mount_table_path_;
  const Credentials credentials_;         // whose files this process may read
  bool zone_known_ = false;               // tzset has run
  std::optional<std::string> last_zone_;  // TZ when it ran
  std::chrono::milliseconds key_pause_;
  // Makes the zone of TZ the one localtime_r and mktime use.
  void know_zone();

  std::map<int, UniqueFd> open_files_;  // by descriptor number
  // The new files open_new_file made under a hidden name, where the file system takes no
  // nameless ones: by descriptor number, that name.
  std::map<int, std::string> named_new_files_;
  // Lent to each copy_file, so that the copies of one platform share it.
  CopyBuffer copy_buffer_;
  int console_error_ = 0;  // of the first write or flush of standard output that failed
};

}  // namespace velm
