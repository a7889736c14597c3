// A FAT12 volume in an image held in memory: files in its root directory
// are found, written, appended to and read. No I/O: every change is made in
// the image, and take_writes() says which bytes to write back, in which order.
//
// Crash safety: a disk cut off after any of those steps holds every file that
// was whole before, unchanged; what fsck.fat -a repairs there (lost clusters,
// FAT copies that differ, long-name entries without their short entry, a
// chain longer than its file) loses no file. Steps are written from the image
// as it is when they are taken, so this holds when the writes are taken and
// written after each change: data, then both FATs, then the directory
// entries (long-name entries first), and for a replace or a cut the FAT
// entries of the clusters it frees last.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fat/fat_table.h"
#include "fat/fat_time.h"
#include "fat/layout.h"
#include "fat/root_directory.h"
#include "fat/write_log.h"
#include "result/result.h"

namespace velm::fat {

// What it takes to undo an append.
struct AppendUndo {
  std::uint32_t previous_size = 0;
  bool created = false;  // the append made the file
  // The file's modification time, access date and attributes (an append
  // sets the archive bit) before the append.
  std::uint16_t previous_date = 0;
  std::uint16_t previous_time = 0;
  std::uint16_t previous_access_date = 0;
  std::uint8_t previous_attributes = 0;
};

class Volume {
 public:
  // The volume of an image that must outlive it; EINVAL when it is no FAT12 image we can use.
  static Result<Volume> open(std::span<std::uint8_t> image);

  Volume(Volume&&) = default;
  Volume& operator=(Volume&&) = default;

  std::uint32_t cluster_bytes() const { return layout_.cluster_bytes(); }
  std::uint32_t total_clusters() const { return layout_.clusters; }
  std::uint32_t free_clusters() const { return fat_.free_count(); }
  std::uint32_t free_root_entries() const { return root_.free_entries(); }
  // The capacity in KB of the table format this volume's geometry is, or 0.
  unsigned format_kb() const { return format_kb_; }
  // True when the root holds a file or directory (the label and deleted entries do not count).
  bool root_has_files() const { return root_.has_files(); }
  // The root directory slot of the file that a lookup of the name finds (by
  // its long name or its short one, as FAT finds names); nullopt when none.
  // A replace keeps the slot of the file it replaces.
  std::optional<std::uint32_t> slot_of(std::string_view name) const;

  // Writes `size` bytes of data (none to plan: clusters and entries taken, no data written) into
  // the root, or replaces the file the name finds, keeping its names. Changes nothing on failure:
  // check_name's errors; EINVAL when data is neither empty nor `size` bytes; ENOSPC without a
  // root entry or enough clusters (a replace needs room while the old file stands); EISDIR;
  // EACCES for a read-only file. `time` is the modification time; a new file takes it as its
  // creation time too, and every write sets the access date to its date.
  Status write_file(std::string_view name, std::uint32_t size, std::span<const std::uint8_t> data,
                    const LocalTime& time);
  // Appends bytes to the file, creating it when absent; fails as write_file does, with EFBIG
  // past 4 GiB and EIO when the file's chain does not match its size.
  Result<AppendUndo> append(std::string_view name, std::span<const std::uint8_t> bytes,
                            const LocalTime& time);
  // Undoes the file's last append (made after its other changes); ENOENT, EINVAL when shorter.
  Status take_back(std::string_view name, const AppendUndo& undo);

  // The file's bytes; ENOENT, EISDIR, EIO when its chain is shorter than its size.
  Result<std::vector<std::uint8_t>> read_file(std::string_view name) const;
  // The file's last byte; ENODATA for an empty file, else as read_file.
  Result<std::uint8_t> last_byte(std::string_view name) const;

  // The ranges changed since the last call, in the order they must reach the disk.
  std::vector<WriteStep> take_writes() { return log_.take(); }
  // Where the data of the file of that name lies in the image: its clusters
  // as byte ranges in the order of its data, adjacent ones joined, the last
  // one whole (past the file's end); empty for an empty file or none found.
  // A file written without its data gets it there from the caller.
  std::vector<WriteStep> data_runs(std::string_view name) const;

  // From now on no writes are recorded: the image is a plan's, never
  // written back.
  void plan_only() { log_.turn_off(); }

 private:
  struct FileEntry {
    RootFile entries;
    std::uint8_t attributes = 0;
    std::uint32_t start = 0;  // first cluster; 0 for an empty file
    std::uint32_t size = 0;
  };

  Volume(std::span<std::uint8_t> image, const Layout& layout);

  // The file the name finds: check_name's errors, ENOENT, EISDIR for a directory.
  Result<FileEntry> find_file(std::string_view name) const;
  // Success unless the file is read-only (EACCES).
  static Status writable(const FileEntry& file);
  // Sets the archive bit, the modification time and the access date of a
  // file that is written.
  static void mark_written(entry::Bytes bytes, const LocalTime& time);
  Status create(std::string_view name, std::uint32_t size, std::span<const std::uint8_t> data,
                const LocalTime& time);
  Status replace(const FileEntry& file, std::uint32_t size, std::span<const std::uint8_t> data,
                 const LocalTime& time);
  Status cut_back(const FileEntry& file, const AppendUndo& undo);
  void remove(const FileEntry& file);
  // Copies data into the clusters from byte `skip` of the first, zeroes the
  // rest of the last cluster written, and logs the runs.
  void put_data(std::span<const std::uint32_t> clusters, std::uint32_t skip,
                std::span<const std::uint8_t> data);
  void log_entries(std::uint32_t first, std::uint32_t count);

  std::span<std::uint8_t> image_;
  Layout layout_;
  unsigned format_kb_ = 0;
  FatTable fat_;
  RootDirectory root_;
  WriteLog log_;
};

}  // namespace velm::fat
