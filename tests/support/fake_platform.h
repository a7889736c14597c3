// An in-memory model of the machine velm runs on, configured by data and
// checked by its state afterwards.
//
// Paths are absolute or relative to `cwd`, and are normalised by text.
// Directories are those listed in `directories` plus every parent of a file,
// a link or a FIFO. Symbolic links (`links`) are followed wherever Linux
// follows them; a FIFO (`streams`) is listed and examined but read only as a stream.
// A directory listed in `floppies` models a FAT disk: each file below it
// takes its size rounded up to whole clusters (none for an empty file), each
// directory below it one cluster, and a write that would not fit fails with
// ENOSPC, leaving nothing behind.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/platform.h"

namespace velm {

struct FakeFloppy {
  std::uint64_t cluster_bytes = 512;
  std::uint64_t clusters = 2847;
  // The disks the user puts into the drive, one at each key read that yields
  // a key, while any are left: the disk in the drive is taken out (its files
  // and directories leave the mount point, the files going to `taken_out`) and
  // the next one's files (names relative to the mount point) appear.
  std::deque<std::map<std::string, std::string>> inserts;
  std::vector<std::map<std::string, std::string>> taken_out;  // per disk taken out
};

class FakePlatform : public Platform {
 public:
  std::string exe = "/usr/bin/velm";
  std::string cwd = "/home/user";
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> files;  // path -> contents
  std::map<std::string, std::uint64_t>
      reported_sizes;  // path -> size reported in place of the contents'
  std::map<std::string, std::int64_t> modified_times;  // path -> modification time, ns since 1970
  std::set<std::string> directories;
  std::map<std::string, std::uint64_t> block_devices;  // path -> device number
  std::string mounts;                                  // mount table text (mountinfo lines)
  std::map<std::string, std::uint64_t> mount_devices;  // mount point -> device stat reports there
  std::map<std::string, FakeFloppy> floppies;          // mount point -> disk geometry
  std::deque<int> keys;                                // scripted keys; key_none once used up
  std::deque<std::function<void()>> key_actions;       // what the user does at each key read
  std::string console;                                 // everything written to the console

  std::map<std::string, std::string> device_contents;  // block device path -> its bytes
  std::set<std::string> mounted_devices;               // block devices the system has mounted
  std::set<std::string> unknown_kinds;                 // listed without their kind, like links
  std::string standard_input;                          // read by read_standard_input
  // The file standard input is open on, as /dev/stdin and /proc/self/fd/0 name it; "" = a pipe.
  std::string standard_input_file;
  // FIFOs and character devices: path -> what they give when read as a stream; a walk lists
  // and examines them but never reads them.
  std::map<std::string, std::string> streams;
  std::size_t piece_bytes = 1 << 16;  // how much each read delivers
  std::string errors;                 // everything written to standard error
  bool error_terminal = false;        // standard error is a terminal
  std::size_t error_width = 0;        // ... of this many columns; 0: it does not say
  bool beside_first = false;          // run_beside runs the helper's work first

  // The steady clock, in nanoseconds; it moves on by piece_nanoseconds with each piece a copy
  // (copy_file, copy_range) writes.
  std::int64_t steady_time = 0;
  std::int64_t piece_nanoseconds = 0;
  std::vector<std::uint64_t> copy_pieces;  // the bytes of each piece copied, in order

  // Symbolic links: path -> target, absolute or relative to the link's directory.
  std::map<std::string, std::string> links;

  // Fault fields.
  std::map<std::string, int> failing_copies;  // source path -> errno of every copy of it
  int next_copy_error = 0;                    // errno of the next copy, then cleared
  std::set<std::string> unreadable;           // files whose read fails
  std::set<std::string> unappendable;         // files whose append fails
  std::set<std::string> locked;               // files locked by another process
  std::map<std::string, int> failing_writes;  // path -> errno of every write to it
  std::map<std::string, int> failing_syncs;   // path -> errno of every sync of it
  // path -> the bytes read_pieces gives of it before its read fails with EIO
  std::map<std::string, std::size_t> reads_cut_short;
  // source path -> what it holds once a copy has read it: a file written to while it is copied
  // (its modification time moves on by a second)
  std::map<std::string, std::string> written_while_copied;
  // What another program writes into a file, just before this one's write to it number
  // `before_write` (from 0), once.
  struct WriteByOther {
    std::string path;
    std::size_t before_write = 0;
    std::uint64_t offset = 0;
    std::string bytes;
  };
  std::vector<WriteByOther> writes_by_others;
  // path -> what another run puts there just before a rename onto that name
  std::map<std::string, std::string> made_meanwhile;
  // directory -> errno of allocate_blocks for every file in it (ENOSPC: its file system is full)
  std::map<std::string, int> failing_block_allocations;
  // path -> offsets whose byte every read of the file gives changed (a medium that lies): read_at,
  // read_pieces and read_from_disk.
  std::map<std::string, std::set<std::uint64_t>> misread_bytes;
  std::set<std::string> protected_files;  // files, while they are there, that their disk marks
                                          // read-only, hidden or system
  bool log_writes_fail = false;
  std::deque<int> allocation_errors;  // errno of the next queries (0 = succeeds)
  int console_error = 0;              // errno that flushing the console reports

  // Faults of directories.
  std::set<std::string> unreadable_directories;    // cannot be opened (EACCES)
  std::set<std::string> unsearchable_directories;  // listed, but their entries cannot be examined
  std::set<std::string> vanishing_directories;     // listed in their parent, gone when opened
  std::map<std::string, int> failing_listings;     // directory -> errno its listing ends with

  // What happened, for the tests to check.
  std::string log_path;  // "" until a log is opened
  bool log_open = false;
  struct Write {
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool signals_held = false;
  };
  std::vector<Write> writes;         // every write_at, in order
  std::map<std::string, int> syncs;  // path -> sync_file calls
  struct Flush {
    std::string path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    RangeFlush how = RangeFlush::start;
    bool operator==(const Flush&) const = default;
  };
  std::vector<Flush> flushes;  // every flush_range, in order
  bool signals_held = false;
  std::map<std::string, int> directory_opens;     // directory (links resolved) -> times opened
  std::map<std::string, int> directory_listings;  // directory (links resolved) -> list_directory
                                                  // calls
  std::map<std::string, int> entry_stats;         // path -> stat_entry calls
  std::map<std::string, int> whole_reads;         // path -> read_pieces calls
  std::map<std::string, int> disk_reads;          // path -> read_from_disk calls
  std::vector<Flush> dropped_caches;              // every drop_cached, in order (`how` unused)
  int open_directories = 0;                       // directories open now
  int most_open_directories = 0;                  // the most open at once

  // The copy log's contents ("" before it is opened).
  std::string log() const;
  // The write_at calls to the file so far.
  std::size_t writes_to(const std::string& path) const;

  // Configuration helpers.
  void add_file(const std::string& path, std::string contents);
  void add_directory(const std::string& path);
  void add_link(const std::string& path, const std::string& target);
  void add_fifo(const std::string& path);
  // A floppy drive: the letter's variable names the mount point.
  void add_floppy(char letter, const std::string& mount_point, std::uint64_t cluster_bytes,
                  std::uint64_t clusters);
  // Contents of a file, nullopt when absent.
  std::optional<std::string> contents(const std::string& path) const;
  // Names of the files directly in a directory, sorted.
  std::vector<std::string> files_in(const std::string& dir) const;
  // Free clusters of the floppy mounted at mount_point, from what is stored on it.
  std::uint64_t free_clusters(const std::string& mount_point) const;

  std::string absolute(const std::string& path) const;

  // Platform.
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
  // One after the other: `own` first, unless beside_first.
  void run_beside(const std::function<void()>& beside, const std::function<void()>& own) override;
  LocalTime local_time(std::int64_t seconds) override;
  std::int64_t seconds_of_local(const LocalTime& time) override;
  std::int64_t now_nanoseconds() override;
  std::int64_t steady_nanoseconds() override;
  Status flush_console() override;
  void write_error(std::string_view text) override;
  bool error_is_terminal() override;
  std::size_t error_columns() override;
  int read_key() override;
  void write_console(std::string_view text) override;

 private:
  struct OpenFile {
    std::string path;
    bool device = false;  // the bytes are in device_contents
    std::uint64_t position = 0;
    bool unnamed = false;  // a file of open_new_file without a name yet: its bytes in unnamed_files
  };
  std::map<int, std::string> unnamed_files;  // by handle id
  // The bytes as a medium that lies gives those of `path` from `offset` on.
  void misread(const std::string& path, std::uint64_t offset, std::span<char> bytes) const;
  // The bytes of an open file, nullptr when the handle is not open here.
  std::string* bytes_of(const FileHandle& file);

  int last_handle_id = 2;                           // every open gets a new number
  std::map<int, std::string> open_directory_paths;  // by handle id
  int log_handle_id = -1;
  std::map<int, OpenFile> open_files;
  static constexpr std::uint64_t fake_device = 1;  // the one file system of the model
  static constexpr std::uint64_t pipe_device = 2;  // where the pipes of the model are

  // The directory that holds abs, an absolute path other than "/".
  static std::string parent_of(const std::string& abs);
  bool is_directory(const std::string& abs) const;
  // abs with the symbolic links on its way followed (the last component's too when follow_last);
  // nullopt for a loop of links.
  std::optional<std::string> resolve(const std::string& abs, bool follow_last = true) const;
  // The directory a handle names, nullptr when it is not open here.
  const std::string* directory_path(const DirectoryHandle& dir) const;
  // The path of the entry `name` of an open directory: EBADF when it is not
  // open, EINVAL for a name Linux refuses, EACCES when it cannot be searched.
  Result<std::string> entry_path(const DirectoryHandle& dir, std::string_view name) const;
  // What abs names, without following a link at its last component.
  FileStatus status_at(const std::string& abs) const;
  // Names of everything directly in the directory abs, sorted.
  std::set<std::string> names_in(const std::string& abs) const;
  Result<DirectoryHandle> open_resolved(const std::string& abs);
  // The contents of a regular file that can be read; errno as a read fails.
  Result<const std::string*> regular_file(const std::string& path) const;
  std::uint64_t device_of(const std::string& abs) const;
  const FakeFloppy* floppy_holding(const std::string& abs, std::string* mount_point) const;
  // ENOSPC when the file at abs cannot take new_size bytes on its floppy (beside its old bytes
  // when they must stand until it is written).
  int check_space(const std::string& abs, std::uint64_t new_size, bool beside_old = false) const;
  // A source read by a copy: what it holds from now on, when it is written to meanwhile.
  void copied_from(const std::string& abs);
  // A piece of a copy written: the clock moves on.
  void piece_copied(std::uint64_t bytes);
  void change_disk(const std::string& mount_point, FakeFloppy& floppy);
};

// A line of /proc/self/mountinfo: device_number (major << 8 | minor) mounted
// at mount_point (blanks escaped as \040), the source field as given.
std::string mountinfo_line(unsigned id, std::uint64_t device_number, const std::string& mount_point,
                           const std::string& source);

}  // namespace velm
