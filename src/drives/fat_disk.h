// A FAT disk held in memory: the volume over an image's bytes and what velm
// keeps for it while it is in the drive. The image drive and the planned
// drive each own one; they differ only in where the bytes come from and go.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drives/drive.h"
#include "fat/volume.h"
#include "fat/write_log.h"
#include "packing/folder_tree.h"
#include "packing/room.h"
#include "result/result.h"

namespace velm {

// Whether a volume's changes are recorded to be written back.
enum class Writes { recorded, planned_only };

class FatDisk {
 public:
  // The volume over bytes, which must outlive it; errno when they are no FAT12 volume velm fills
  // (EUCLEAN for one whose FAT or folders are not sound).
  Status load(std::span<std::uint8_t> bytes, Writes writes);
  // The disk leaves the drive.
  void unload();

  // The room left on the disk; ENODEV without a disk, and the errno of a loss after one.
  Result<Room> room() const;
  // True when the root held no file or folder when the disk came in.
  bool was_blank() const { return was_blank_; }
  // The capacity in KB of the format the disk has, or 0 for one outside the table.
  unsigned format_kb() const { return volume_ ? volume_->format_kb() : 0; }

  // The keys under which the disk finds the path's folders and name: the key of each name in the
  // folder that holds it (a name and an alias of one file share it) where that folder is on the
  // disk, else the name as FAT compares names.
  PathKeys path_keys(const DiskPath& path) const;
  // What the disk holds of the path's folders, as the packing rule counts them.
  FolderRoom folder_room(const DiskPath& folder) const;

  // Puts entry as one line into the description list of the path's folders, made when missing:
  // in the place of the line of the entry's name (names as FAT compares them), the list
  // rewritten through the volume, which keeps its names; else after the list's end. errno, and
  // the list as it was, when that fails.
  Status put_list_line(const DiskPath& folder, std::string_view entry, const fat::LocalTime& time);
  // Takes the line put last on this disk back, the list exactly as it was; ENOENT without one.
  Status take_back_list_line();

  // EACCES when the file at the path is read-only, hidden or system.
  Status may_replace(const DiskPath& path) const;

  // Makes the first folder of the path that the disk lacks, with the time `time_of(index)`:
  // its index, or the number of folders when none is missing. ENOTDIR where a file has the name
  // of a folder, the volume's errors otherwise; the disk as it was on failure.
  Result<std::size_t> make_next_folder(const DiskPath& path,
                                       const std::function<fat::LocalTime(std::size_t)>& time_of);

  // Takes the clusters and the entry for a file of `size` bytes at the path, whose folders exist,
  // replacing a file there: where its data must go, in order (empty for an empty file, and for a
  // plan). ENOSPC when the room left cannot take it, else the volume's errors; the disk as it
  // was on failure.
  Result<std::vector<fat::WriteStep>> place_file(const DiskPath& path, std::uint64_t size,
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
  // Bytes of the image as they were, to be put back.
  struct Saved {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
  };
  using Snapshot = std::vector<Saved>;

  // A list line put on the disk, as far as taking it back needs.
  struct ListChange {
    DiskPath folder;
    std::optional<fat::AppendUndo> appended;
    // A line replaced: the bytes before, and the writes that bring them back to the disk (those
    // of the replace in the reverse order, so that a cut between them loses no file either).
    Snapshot before;
    std::vector<fat::WriteStep> undo_writes;
  };

  // The volume's folder of the path's folders: ENOENT when the disk lacks one.
  Result<fat::Folder> folder_of(const DiskPath& path) const;
  // The volume's folder of the path's first `count` folders, found once while the disk keeps it.
  Result<fat::Folder> folder_of(const DiskPath& path, std::size_t count) const;
  // The boot sector, the FATs, the root and the clusters of the folder as they are now: what a
  // change inside the folder touches.
  Snapshot snapshot(fat::Folder folder) const;
  // Puts the saved bytes back, and the volume over them.
  void restore(const Snapshot& saved);

  std::span<std::uint8_t> bytes_;
  std::size_t metadata_bytes_ = 0;  // from the boot sector to the data area
  std::optional<fat::Volume> volume_;
  Writes writes_ = Writes::recorded;
  bool was_blank_ = false;
  std::optional<ListChange> last_list_change_;
  Snapshot before_placement_;
  std::vector<fat::WriteStep> pending_;  // taken from the volume, not yet handed out
  int lost_ = 0;
  // The folders found so far by their path as spelled ("a/b"): every pick asks for the folders of
  // its path several times, and a folder stays where it is until the volume is read again.
  mutable std::unordered_map<std::string, fat::Folder> folders_found_;
};

}  // namespace velm
