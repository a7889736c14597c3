// The operating-system services velm needs, behind one seam.
//
// Only primitives are virtual, each documented with what it returns when the
// thing asked for is absent. Everything built from them is a plain function
// elsewhere, so the Linux layer and the in-memory model used by the tests
// share that logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/copy_progress.h"
#include "os/directory_handle.h"
#include "os/file_handle.h"
#include "result/result.h"

namespace velm {

enum class FileKind { absent, regular, directory, block_device, other };

struct FileStatus {
  FileKind kind = FileKind::absent;
  std::uint64_t size = 0;           // byte count of a regular file (of an open block device too)
  std::uint64_t device = 0;         // the file system that holds it
  std::uint64_t inode = 0;          // its number on that file system
  std::uint64_t device_number = 0;  // the device a block device stands for
  unsigned device_major = 0;        // ... as the mount table writes it: major:minor
  unsigned device_minor = 0;
  std::int64_t modified = 0;     // modification time, seconds since 1970 (UTC)
  std::int64_t modified_ns = 0;  // the same to the nanosecond: nanoseconds since 1970
  // Its mode lets this process open it for reading (stat_path and stat_entry tell; true
  // where they do not).
  bool readable = true;
};

// A regular file as it was measured: a copy checks that its source still is so.
struct Measured {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
};

// True when the status is of a regular file of that size and modification time.
inline bool still_as_measured(const FileStatus& status, const Measured& measured) {
  return status.kind == FileKind::regular && status.size == measured.size &&
         status.modified_ns == measured.modified_ns;
}

// True when both name one file: the same inode of the same file system.
inline bool same_file(const FileStatus& a, const FileStatus& b) {
  return a.kind != FileKind::absent && b.kind != FileKind::absent && a.device == b.device &&
         a.inode == b.inode;
}

// An entry of a directory listing.
struct DirectoryEntry {
  std::string name;
  FileKind kind = FileKind::absent;  // absent: not known without a look (a link, or a file system
                                     // that does not say)
};

// What a directory listing says an entry is, before anyone looks at it.
enum class EntryKind {
  unknown,  // the file system does not say
  regular,
  directory,
  symbolic_link,
  other,  // a FIFO, a device, a socket
};

// Called with each entry of a directory as it is listed: its name (valid during the call only)
// and its kind.
using EntryReader = std::function<void(std::string_view name, EntryKind kind)>;

// What an entry of an open directory is.
struct EntryStatus {
  FileStatus status;  // of what it names, a symbolic link followed; kind absent for a link that
                      // leads nowhere (or to a loop)
  bool link = false;  // the entry itself is a symbolic link
};

// A moment as the clocks of the run's time zone show it.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// How open_locked opens a file for reading and writing.
enum class OpenMode {
  existing,          // a file that is there
  create_new,        // a file that must not be there yet: made empty (0666 less umask)
  exclusive_device,  // a block device, refused while the system has it mounted (O_EXCL)
  read_source,       // a regular file to copy from, opened without waiting, read-only, not locked
};

// How flush_range writes a range of a file to its disk.
enum class RangeFlush {
  start,   // starts the writes, without waiting for them
  finish,  // writes it and waits until it is there
};

// What an append did, so that it can be taken back.
struct Appended {
  std::uint64_t previous_length = 0;
  bool created = false;  // the file was not there before
};

// The copy log as open_log opened it.
struct OpenedLog {
  FileHandle file;
  bool created = false;  // the file was not there before: this run made it
};

// Called with successive parts of a stream; returns false to stop reading.
using PieceReader = std::function<bool(std::string_view piece)>;

struct Allocation {
  std::uint64_t bytes_per_cluster = 0;
  std::uint64_t available_clusters = 0;
};

// The seam is split by role: a caller is handed only the roles it uses, and
// the Linux platform and the in-memory one implement them all as Platform.

// What the process was started with.
class Environment {
 public:
  virtual ~Environment() = default;

  // Full path of the running program; "" when it cannot be read.
  virtual std::string executable_path() = 0;
  // Absolute path of the working directory; "" when it cannot be read.
  virtual std::string current_directory() = 0;
  // Value of an environment variable; nullopt when it is not set.
  virtual std::optional<std::string> environment(const std::string& name) = 0;
};

// Files and directories named by path.
class Files {
 public:
  virtual ~Files() = default;

  // What path names, symbolic links followed; kind absent when it does not exist or cannot be
  // examined.
  virtual FileStatus stat_path(const std::string& path) = 0;
  // Entries of a directory ("" = the working directory), in no order, without . and ..; empty when
  // absent or unreadable.
  virtual std::vector<DirectoryEntry> list_directory(const std::string& dir) = 0;
  // Calls read with successive parts of a regular file, opened without waiting; EINVAL when it is
  // not a regular file, errno when it is absent or a read fails.
  virtual Status read_pieces(const std::string& path, const PieceReader& read) = 0;
  // As read_pieces, each part from the file's disk and not from memory: what was written to it is
  // made durable first and the copy the system keeps in memory dropped (for reading back what
  // was copied onto a medium); errno as read_pieces, or of the flush.
  virtual Status read_from_disk(const std::string& path, const PieceReader& read) = 0;
  // Calls read with successive parts of what path names, read as a stream to its end and waited
  // for (a regular file, a pipe, a FIFO, a device); EISDIR for a directory, errno when it is
  // absent or a read fails.
  virtual Status read_stream(const std::string& path, const PieceReader& read) = 0;
  // The last `bytes` bytes of a regular file, fewer when it is shorter; errno when it is absent,
  // not regular or unreadable.
  virtual Result<std::string> read_file_end(const std::string& path, std::size_t bytes) = 0;
  // Appends bytes at the end of a file, creating it (0666 less umask), never through a symbolic
  // link; errno, and the file as it was, when that fails.
  virtual Result<Appended> append_file(const std::string& path, std::string_view bytes) = 0;
  // Cuts a regular file back to `length` bytes; errno when that fails.
  virtual Status truncate_path(const std::string& path, std::uint64_t length) = 0;
  // Removes a file (never a directory); errno when that fails.
  virtual Status remove_file(const std::string& path) = 0;
  // The text of the symbolic link at path, not followed (where it leads, relative to the link's
  // directory unless absolute); EINVAL when path is no link, errno when it is absent or cannot
  // be read.
  virtual Result<std::string> read_link(const std::string& path) = 0;
  // Text of the mount table (/proc/self/mountinfo lines: id, parent, major:minor, root, mount
  // point, ...); "" when it cannot be read.
  virtual std::string mount_table() = 0;
  // Cluster size and available clusters of the file system holding dir; errno when it cannot be
  // queried.
  virtual Result<Allocation> query_allocation(const std::string& dir) = 0;
  // Copies source over target (a link at target is replaced, not followed), keeping the
  // modification time, in pieces of at most copy_piece_bytes, telling `progress` after each;
  // EINVAL for a source that is not a regular file, ESTALE when a `measured` source is not so
  // before or after its data is copied, errno, and no partial target, on failure.
  virtual Status copy_file(const std::string& source, const std::string& target,
                           const std::optional<Measured>& measured, CopyProgress& progress) = 0;
  // Makes path a regular file that holds exactly bytes, with the mode of the file it replaces:
  // written beside it (on Linux under a temporary name is_temporary_name takes, locked until it
  // is renamed), flushed and renamed over it; errno, and the file as it was, on failure.
  virtual Status rewrite_file(const std::string& path, std::string_view bytes) = 0;
  // Gives the file at `from` the name `to` unless `to` exists (EEXIST), and makes the new name
  // durable; where the file system cannot rename without replacing, by a link and an unlink.
  virtual Status rename_no_replace(const std::string& from, const std::string& to) = 0;
  // True when a file at path must not be replaced: its user may not write it (no write
  // permission), or a FAT file system marks it read-only, hidden or system; false when there is
  // none.
  virtual bool forbids_replacing(const std::string& path) = 0;
  // Makes a directory (0777 less umask); EEXIST when the name is taken, errno otherwise.
  virtual Status make_directory(const std::string& path) = 0;
  // Sets the modification time of what path names (a symbolic link itself, not followed);
  // errno when that fails.
  virtual Status set_modified_time(const std::string& path, std::int64_t seconds) = 0;

  // Opens the directory path names, symbolic links followed, to look into it; ENOTDIR when it is
  // not a directory, errno when it cannot be opened (EACCES: it may not be read).
  virtual Result<DirectoryHandle> open_directory(const std::string& path) = 0;
  // Opens the directory `name` of an open directory, never through a symbolic link (ENOTDIR
  // for one, as for any other entry that is no directory); errno as open_directory.
  virtual Result<DirectoryHandle> open_subdirectory(const DirectoryHandle& parent,
                                                    std::string_view name) = 0;
  // Status of an open directory; kind absent when it cannot be examined.
  virtual FileStatus stat_directory(const DirectoryHandle& dir) = 0;
  // Calls read with each entry of an open directory but . and .., in the order the file system
  // keeps them, each with the kind the listing gives, opening none; errno when the listing fails
  // (the entries before the failure have been read).
  virtual Status list_entries(const DirectoryHandle& dir, const EntryReader& read) = 0;
  // What `name` in an open directory is, without opening it; ENOENT when it is not there, errno
  // when it cannot be examined (EACCES: the directory may not be searched).
  virtual Result<EntryStatus> stat_entry(const DirectoryHandle& dir, std::string_view name) = 0;
  // As read_pieces, for the file `name` of an open directory (a symbolic link followed).
  virtual Status read_entry_pieces(const DirectoryHandle& dir, std::string_view name,
                                   const PieceReader& read) = 0;
  // Closes a directory opened here; nothing when it is not open.
  virtual void close_directory(int id) = 0;
};

// Files held open through a FileHandle.
class OpenFiles {
 public:
  virtual ~OpenFiles() = default;

  // Creates or opens the copy log, write-only, under an exclusive lock, without cutting it, and
  // says whether it made the file; errno when it cannot be had.
  virtual Result<OpenedLog> open_log(const std::string& path) = 0;
  // Opens a file for reading and writing under an exclusive lock held until it is closed; EAGAIN
  // while another open file holds the lock, EINVAL unless it is regular or a block device.
  virtual Result<FileHandle> open_locked(const std::string& path, OpenMode mode) = 0;
  // Status of an open file (an open block device reports its byte count as size); kind absent when
  // it cannot be examined.
  virtual FileStatus stat_file(const FileHandle& file) = 0;
  // Reads up to buffer.size() bytes at offset: the count read, 0 at the end; errno when the read
  // fails.
  virtual Result<std::size_t> read_at(const FileHandle& file, std::uint64_t offset,
                                      std::span<char> buffer) = 0;
  // Copies length bytes from one open file to another at the offsets, in the kernel where it can;
  // ENODATA when the source ends before, errno otherwise.
  virtual Status copy_range(const FileHandle& from, std::uint64_t from_offset, const FileHandle& to,
                            std::uint64_t to_offset, std::uint64_t length) = 0;
  // Writes all bytes at offset; errno when a write fails.
  virtual Status write_at(const FileHandle& file, std::uint64_t offset, std::string_view bytes) = 0;
  // Writes all bytes at the file's current position, unbuffered; errno when a write fails.
  virtual Status write_file(const FileHandle& file, std::string_view bytes) = 0;
  // Cuts an open regular file to `length` bytes (a device is left as it is); errno when that fails.
  virtual Status truncate_file(const FileHandle& file, std::uint64_t length) = 0;
  // Gives an open regular file its blocks for the first `length` bytes (posix_fallocate), so that
  // writing them cannot find its file system full; ENOSPC when that is full, errno otherwise.
  virtual Status allocate_blocks(const FileHandle& file, std::uint64_t length) = 0;
  // Makes what was written to the file durable on its disk; errno when that fails.
  virtual Status sync_file(const FileHandle& file) = 0;
  // Writes what was written to [offset, offset + length) of the file to its disk, its metadata
  // aside, as `how` says: so that a copy goes at the pace of a slow disk, not of memory. Best
  // effort; durable is only what sync_file makes so, and a failure is sync_file's to tell.
  virtual void flush_range(const FileHandle& file, std::uint64_t offset, std::uint64_t length,
                           RangeFlush how) = 0;
  // Makes later reads of [offset, offset + length) of the open file come from its disk and not
  // from memory: what was written there is made durable, then the copy the system keeps in
  // memory dropped; errno when the flush fails.
  virtual Status drop_cached(const FileHandle& file, std::uint64_t offset,
                             std::uint64_t length) = 0;
  // Opens a new, empty file in `directory` for reading and writing, without a name yet: it takes
  // one through name_new_file and is gone when it is closed before; errno when it cannot be made
  // (ENOENT: no such directory).
  virtual Result<FileHandle> open_new_file(const std::string& directory) = 0;
  // Gives a file of open_new_file the name `path` (in the directory it was made in) and the
  // modification time `seconds`, unless the name is taken: EEXIST, and the file stays without
  // one. errno on failure.
  virtual Status name_new_file(const FileHandle& file, const std::string& path,
                               std::int64_t seconds) = 0;
  // Closes a file opened here; nothing when it is not open.
  virtual void close_file(int id) = 0;
};

// The standard streams and the keyboard.
class Console {
 public:
  virtual ~Console() = default;

  // Writes text to standard output (flushed before every key read).
  virtual void write_console(std::string_view text) = 0;
  // Flushes standard output: errno of the first write or flush of it that failed.
  virtual Status flush_console() = 0;
  // Writes text to standard error, unbuffered.
  virtual void write_error(std::string_view text) = 0;
  // True when standard error is a terminal; false when it is anything else or closed.
  virtual bool error_is_terminal() = 0;
  // The width in columns of the terminal standard error is, now; 0 when it is no terminal or
  // does not say.
  virtual std::size_t error_columns() = 0;
  // Waits for one keystroke without echo, type-ahead at a terminal discarded: its code (a
  // character's first byte), key_escape, key_special for a function or cursor key, key_none.
  virtual int read_key() = 0;
  // Calls read with successive parts of standard input until its end; errno when a read fails.
  virtual Status read_standard_input(const PieceReader& read) = 0;
  // What standard input is open on (a file, a pipe, a terminal); kind absent when it is closed or
  // cannot be examined.
  virtual FileStatus standard_input_status() = 0;
};

// Time, as the run's time zone shows it.
class Clock {
 public:
  virtual ~Clock() = default;

  // The moment `seconds` after 1970 (UTC) in the run's time zone.
  virtual LocalTime local_time(std::int64_t seconds) = 0;
  // The seconds after 1970 (UTC) of the moment the run's time zone shows as `time` (an hour the
  // zone skips or shows twice as the system's mktime takes it).
  virtual std::int64_t seconds_of_local(const LocalTime& time) = 0;
  // Nanoseconds since 1970 now.
  virtual std::int64_t now_nanoseconds() = 0;
  // Nanoseconds since a moment of the machine's choice, never going back (whatever is done to
  // the time of day): for how long something takes.
  virtual std::int64_t steady_nanoseconds() = 0;
};

// The signals that end the run.
class Signals {
 public:
  virtual ~Signals() = default;

  // Holds back the signals that end the run while true (they act once it is false again).
  virtual void hold_signals(bool hold) = 0;
};

// A second thread, for work that only reads and that two can share: the
// measures of many files, the walk of a tree. The run's own thread keeps
// everything else.
class Threads {
 public:
  virtual ~Threads() = default;

  // Runs `beside` on a thread of its own, every signal blocked there, while the calling thread
  // runs `own`, and returns once both have returned (an exception of either is thrown then).
  // Each must finish without waiting for the other: a machine may run them one after the
  // other, in either order (this one does so when it cannot start a thread).
  virtual void run_beside(const std::function<void()>& beside,
                          const std::function<void()>& own) = 0;
};

class Platform : public Environment,
                 public Files,
                 public OpenFiles,
                 public Console,
                 public Clock,
                 public Signals,
                 public Threads {};

inline void FileHandle::reset() {
  if (owner_ != nullptr) {
    owner_->close_file(id_);
    owner_ = nullptr;
    id_ = -1;
  }
}

inline void DirectoryHandle::reset() {
  if (owner_ != nullptr) {
    owner_->close_directory(id_);
    owner_ = nullptr;
    id_ = -1;
  }
}

}  // namespace velm
