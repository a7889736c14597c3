// A FAT12 volume in an image held in memory: files in its root directory
// are found, written, appended to and read. No I/O: every change is made in
// the image, and take_writes() says which bytes to write back, in which order.
//
// Crash safety: written in that order, a disk cut off after any step holds
// every file that was whole before, unchanged; what fsck.fat -a repairs
// there (lost clusters, FAT copies that differ, long-name entries without
// their short entry, a chain longer than its file) loses no file. This holds
// for the steps of one change on a disk that holds the steps taken before it:
// take the writes after each change.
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
  // The file's modification time before the append.
  std::uint16_t previous_date = 0;
  std::uint16_t previous_time = 0;
};

class Volume {
 public:
  // Reads the boot sector, the FAT and the root of the image, which must
  // outlive the volume; EINVAL when it is not a FAT12 image we can use.
  static Result<Volume> open(std::span<std::uint8_t> image);

  Volume(Volume&&) = default;
  Volume& operator=(Volume&&) = default;

  std::uint32_t cluster_bytes() const { return layout_.cluster_bytes(); }
  std::uint32_t total_clusters() const { return layout_.clusters; }
  std::uint32_t free_clusters() const { return fat_.free_count(); }
  std::uint32_t free_root_entries() const { return root_.free_entries(); }
  // The table format whose geometry the volume has, in KB; 0 for none.
  unsigned format_kb() const { return format_kb_; }
  // True when the root holds a file or directory (not counting the label).
  bool root_has_files() const { return root_.has_files(); }

  // Writes a file of `size` bytes into the root, or replaces the file that a
  // lookup of the name finds (keeping its names). `data` holds the bytes, or
  // is empty to plan only: clusters and entries are taken, no data written.
  // Fails, changing nothing, with check_name's errors, EINVAL when data is
  // neither empty nor of size bytes, ENOSPC without a free root entry or
  // enough free clusters (a replace needs room for the new file while the
  // old one stands), EISDIR for a directory, EACCES for a read-only file.
  Status write_file(std::string_view name, std::uint32_t size, std::span<const std::uint8_t> data,
                    const LocalTime& time);
  // Appends bytes to the file of that name, creating it when absent; the
  // undo for take_back. Fails, changing nothing, as write_file does, with
  // EFBIG past 4 GiB, and EIO when the file's clusters do not match its size.
  Result<AppendUndo> append(std::string_view name, std::span<const std::uint8_t> bytes,
                            const LocalTime& time);
  // Undoes the last append to the file: cuts it back to its previous size,
  // freeing the clusters past it, or removes the file the append created.
  // ENOENT without the file, EINVAL when it is shorter than the undo says.
  Status take_back(std::string_view name, const AppendUndo& undo);

  // The bytes of the file; ENOENT when absent, EISDIR for a directory, EIO
  // when its clusters do not hold its size.
  Result<std::vector<std::uint8_t>> read_file(std::string_view name) const;
  // The last byte of the file; ENODATA when it is empty, else as read_file.
  Result<std::uint8_t> last_byte(std::string_view name) const;

  // The byte ranges changed since the last call, in the order they must
  // reach the disk: data, then FATs, then directory entries, then for a
  // replace the FAT entries of the old clusters.
  std::vector<WriteStep> take_writes() { return log_.take(); }

 private:
  struct FileEntry {
    RootFile entries;
    std::uint8_t attributes = 0;
    std::uint32_t start = 0;  // first cluster; 0 for an empty file
    std::uint32_t size = 0;
  };

  Volume(std::span<std::uint8_t> image, const Layout& layout);

  Result<FileEntry> find_file(std::string_view name) const;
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
