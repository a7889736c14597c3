// A FAT disk held in memory while it is in the drive: the volume over an
// image's bytes, the folders of the chart found on it, its description lists
// as they are, and the writes that bring each change back to the image. The
// image drive, the device drive and the planned drive give such disks; they
// differ only in where the bytes come from and go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "descriptions/list_text.h"
#include "drives/drive.h"
#include "drives/image_file.h"
#include "fat/volume.h"
#include "fat/write_log.h"
#include "os/platform.h"

namespace velm {

// Where a FAT disk's bytes live and how its files get their data.
struct FatMedium {
  // The image file the bytes were read from, written back after each change; none for a plan,
  // whose bytes go nowhere and whose files get no data.
  std::unique_ptr<ImageFile> image;
  Platform* platform = nullptr;  // the sources and the clock of an image; none for a plan
  CopyProgress* progress = nullptr;
};

class FatDisk final : public Disk {
 public:
  // The disk over bytes, which must outlive it, its folders those of `chart`; errno when they
  // are no FAT12 volume velm fills (EUCLEAN for one whose FAT or folders are not sound).
  // `run_format_kb` is the format of the disks the run makes; `labels` says what became of
  // the label the run asks for (its label facts are the disk's).
  static Result<std::unique_ptr<FatDisk>> load(std::span<std::uint8_t> bytes,
                                               const FolderChart& chart, FatMedium medium,
                                               unsigned run_format_kb, DiskFacts labels = {});

  Result<Room> room() override;
  FolderRoom folder_room(std::uint32_t folder) override;
  Place place(std::uint32_t folder, std::string_view name) override;
  DiskOutcome make_folders(Place& place, std::vector<std::uint32_t>& made) override;
  DiskOutcome put_line(std::uint32_t folder, std::string_view entry) override;
  DiskOutcome take_back_line() override;
  DiskOutcome copy_in(Place& place, const SourceFile& source,
                      const std::function<void()>& landed) override;
  Status read_back(Place& place, const PieceReader& read) override;
  DiskOutcome take_off(Place& place) override;
  bool holds_copy(Place& place, const SourceFile& source) override;
  DiskOutcome take_line_off(std::uint32_t folder, std::string_view name, bool pieces) override;
  Status finish() override;
  Status discard() override;

 private:
  // Bytes of the image as they were, to be put back.
  struct Saved {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
  };
  using Snapshot = std::vector<Saved>;

  // A folder's description list as the disk holds it now.
  struct List {
    bool exists = false;
    int error = 0;  // of reading it, ENOENT for none
    ListText text;
  };

  // A list line put on the disk, as far as taking it back needs.
  struct ListChange {
    std::uint32_t folder = 0;  // of the chart
    std::uint64_t list = 0;    // the list's key in lists_
    std::string_view name;     // the list's name
    std::optional<fat::AppendUndo> appended;
    // A line replaced: the bytes before, and the writes that bring them back to the disk (those
    // of the replace in the reverse order, so that a cut between them loses no file either).
    Snapshot before;
    std::vector<fat::WriteStep> undo_writes;
    bool made_list = false;
  };

  FatDisk(DiskFacts facts, std::span<std::uint8_t> bytes, const FolderChart& chart,
          FatMedium medium, fat::Volume volume, std::size_t metadata_bytes);

  bool planned() const { return medium_.image == nullptr; }
  // The disk lost, or the error of its loss as an outcome.
  std::optional<DiskOutcome> loss() const;
  DiskOutcome lose(int error);
  // The outcome of an error of the volume: no room, or a failure of the disk's own.
  static DiskOutcome volume_outcome(int error);
  // Writes the disk's changes back to the image, the data first; the disk is lost when that
  // fails. With `stay_held` the signals that end a run are still held when it returns.
  DiskOutcome write_back(bool stay_held = false);
  // The copy of copy_in once the source is open and its folder found.
  DiskOutcome copy_data(Place& place, const SourceFile& source, fat::Folder holder,
                        std::optional<FileHandle>& opened, const std::function<void()>& landed);
  // The local time of seconds since 1970 (a plan's disks carry none).
  fat::LocalTime time_of(std::int64_t seconds) const;

  // The volume's folder of a folder of the chart, found once while the disk keeps it; nullopt
  // when the disk lacks it (or holds a file there).
  std::optional<fat::Folder> folder_of(std::uint32_t folder);
  // What the disk holds under the chart folder's name in its parent.
  Found found_folder(std::uint32_t folder);
  // The list of that name (the description list's, or the list of pieces) of a folder of the
  // volume, read once; and its key in lists_.
  List& list_of(fat::Folder folder, std::string_view name);
  std::uint64_t list_key(fat::Folder folder, std::string_view name) const;
  // Puts entry as one line into the list of that name in the chart folder, which exists, and
  // says in `change` how to take it back.
  DiskOutcome put_into(std::uint32_t folder, std::string_view name, std::string_view entry,
                       ListChange& change);
  // Takes a change of put_into back, the list exactly as it was before.
  DiskOutcome take_back(ListChange change);
  // Takes the line of `line_name` out of the list of that name in the volume's folder.
  DiskOutcome take_out(fat::Folder folder, std::string_view name, std::string_view line_name);
  // The boot sector, the FATs, the root and the clusters of the folder as they are now: what a
  // change inside the folder touches.
  Snapshot snapshot(fat::Folder folder) const;
  // The same with only the folder's clusters that hold the entries a write of the lookup
  // changes: what placing a file there touches.
  Snapshot snapshot(fat::Folder folder, const fat::Lookup& at) const;
  // Puts the saved bytes back, and the volume over them.
  void restore(const Snapshot& saved);
  std::vector<fat::WriteStep> take_writes();

  std::span<std::uint8_t> bytes_;
  const FolderChart& chart_;
  FatMedium medium_;
  std::optional<fat::Volume> volume_;
  std::size_t metadata_bytes_ = 0;  // from the boot sector to the data area
  int lost_ = 0;
  // Per folder of the chart this disk has met (a chart may have many more), the volume's
  // folder once found, and what its parent holds under its name.
  std::unordered_map<std::uint32_t, fat::Folder> folders_;
  std::unordered_map<std::uint32_t, Found> found_;
  // The lists read, by list_key: the first cluster of their folder (0: the root) and which.
  std::unordered_map<std::uint64_t, List> lists_;
  std::optional<ListChange> last_line_;
  std::vector<fat::WriteStep> pending_;  // taken from the volume, not yet written back
  // The place resolved last and the lookup of its name.
  std::uint64_t ticket_ = 0;
  std::optional<fat::Lookup> lookup_;
};

}  // namespace velm
