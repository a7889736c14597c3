// A FAT disk held in memory: the volume over an image's bytes and what velm
// keeps for it while it is in the drive. The image drive and the planned
// drive each own one; they differ only in where the bytes come from and go.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fat/volume.h"
#include "fat/write_log.h"
#include "packing/room.h"
#include "result/result.h"

namespace velm {

// Whether a volume's changes are recorded to be written back.
enum class Writes { recorded, planned_only };

class FatDisk {
 public:
  // The volume over bytes, which must outlive it; errno when they are no FAT12 volume velm fills.
  Status load(std::span<std::uint8_t> bytes, Writes writes);
  // The disk leaves the drive.
  void unload();

  // The room left on the disk; ENODEV without a disk, and the errno of a loss after one.
  Result<Room> room() const;
  // True when the root held no file or folder when the disk came in.
  bool was_blank() const { return was_blank_; }
  // The capacity in KB of the format the disk has, or 0 for one outside the table.
  unsigned format_kb() const { return volume_ ? volume_->format_kb() : 0; }

  // The key under which the disk finds a file of that name: the root slot of the file a lookup
  // finds (so that a name and an alias of one file share it), else the name as FAT compares it.
  std::string name_key(std::string_view name) const;

  // Puts entry as one line into the root's description list, made when missing: in the place of
  // the line of the entry's name (names as FAT compares them), the list rewritten through the
  // volume, which keeps its names; else after the list's end. errno, and the list as it was,
  // when that fails.
  Status put_list_line(std::string_view entry, const fat::LocalTime& time);
  // Takes the line put last on this disk back, the list exactly as it was; ENOENT without one.
  Status take_back_list_line();

  // EACCES when the file the name finds in the root is read-only, hidden or system.
  Status may_replace(std::string_view name) const;

  // Takes the clusters and the root entry for a file of `size` bytes named `name`, replacing a file
  // of that name: where its data must go, in order (empty for an empty file). ENOSPC when the
  // room left cannot take it, else the volume's errors; the disk as it was on failure.
  Result<std::vector<fat::WriteStep>> place_file(std::string_view name, std::uint64_t size,
                                                 const fat::LocalTime& time);
  // The volume as it was before the last place_file, none of whose writes is handed out: for a
  // file whose data did not come whole. Nothing of it may have been written back.
  void undo_placement();

  // The byte ranges changed since the last call, in the order they must reach the disk.
  std::vector<fat::WriteStep> take_writes();
  // What was written could not be made to reach the disk: nothing more goes onto it, and every
  // call says `error`.
  void lose(int error) { lost_ = error; }

  // ENODEV without a disk, the errno of a loss after one, else success.
  Status usable() const;

 private:
  // A list line put on the disk, as far as taking it back needs.
  struct ListChange {
    std::optional<fat::AppendUndo> appended;
    // A line replaced: the metadata before, and the writes that bring it back to the disk (those
    // of the replace in the reverse order, so that a cut between them loses no file either).
    std::vector<std::uint8_t> metadata_before;
    std::vector<fat::WriteStep> undo_writes;
  };

  // A copy of the boot sector, the FATs and the root directory as they are now.
  std::vector<std::uint8_t> metadata() const;
  // Puts a copy of the metadata back, and the volume over it.
  void restore(const std::vector<std::uint8_t>& metadata);

  std::span<std::uint8_t> bytes_;
  std::size_t metadata_bytes_ = 0;  // from the boot sector to the data area
  std::uint64_t root_offset_ = 0;
  std::optional<fat::Volume> volume_;
  Writes writes_ = Writes::recorded;
  bool was_blank_ = false;
  std::optional<ListChange> last_list_change_;
  std::vector<std::uint8_t> before_placement_;
  std::vector<fat::WriteStep> pending_;  // taken from the volume, not yet handed out
  int lost_ = 0;
};

}  // namespace velm
