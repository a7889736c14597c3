// The disk of a dry run: a blank floppy of the run's format, counted rather
// than written (fat::CountedVolume), with its description lists as texts.
// It answers every question and change as a FatDisk over a blank image of
// the format answers it (room, folder rooms, places and their keys, aliases,
// growth, refusals), so that a plan's log is the log of the series; the
// differential fuzz target (fuzz/planned_disk_fuzz.cpp) holds them to that.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "descriptions/list_text.h"
#include "drives/drive.h"
#include "fat/counted_volume.h"

namespace velm {

class PlannedDisk final : public Disk {
 public:
  // The disk holding `volume` (a blank one), its folders those of `chart`, which outlives it;
  // `run_format_kb` is the format of the disks the run makes, `label_not_formed` as DiskFacts.
  PlannedDisk(fat::CountedVolume volume, const FolderChart& chart, unsigned run_format_kb,
              std::string label_not_formed = {});

  Result<Room> room() override;
  FolderRoom folder_room(std::uint32_t folder) override;
  Place place(std::uint32_t folder, std::string_view name) override;
  DiskOutcome make_folders(Place& place, std::vector<std::uint32_t>& made) override;
  DiskOutcome put_line(std::uint32_t folder, std::string_view entry) override;
  DiskOutcome take_back_line() override;
  DiskOutcome copy_in(Place& place, const SourceFile& source,
                      const std::function<void()>& landed) override;
  // A plan holds no bytes to read back, and nothing from before it to take off.
  Status read_back(Place&, const PieceReader&) override { return fail(EOPNOTSUPP); }
  DiskOutcome take_off(Place&) override {
    return {.kind = DiskOutcome::failed, .error = EOPNOTSUPP};
  }
  bool holds_copy(Place&, const SourceFile&) override { return false; }
  DiskOutcome take_line_off(std::uint32_t, std::string_view, bool) override {
    return {.kind = DiskOutcome::failed, .error = EOPNOTSUPP};
  }
  Status finish() override { return {}; }
  Status discard() override { return {}; }

 private:
  using FolderId = fat::CountedVolume::FolderId;
  using Lookup = fat::CountedVolume::Found;

  // A folder's description list as the disk holds it now.
  struct List {
    bool exists = false;
    int error = 0;  // of reading it, ENOENT for none
    ListText text;
  };

  // A list line put on the disk, as far as taking it back needs.
  struct ListChange {
    FolderId folder = 0;
    std::string_view name;  // of the list: description_list_name or piece_list_name
    std::optional<fat::AppendUndo> appended;
    std::optional<fat::CountedVolume::Saved> before;  // of a line replaced
    bool made_list = false;
  };

  // The volume's folder of a folder of the chart, found once; nullopt when the disk lacks it
  // (or holds a file there).
  std::optional<FolderId> folder_of(std::uint32_t folder);
  // What the disk holds under the chart folder's name in its parent.
  Found found_folder(std::uint32_t folder);
  // The list of that name (description_list_name or piece_list_name) of a folder of the
  // volume, read once.
  List& list_of(FolderId folder, std::string_view name);
  // Puts a line into the list of that name, as change says how to take it back.
  DiskOutcome put_into(FolderId folder, std::string_view name, std::string_view entry,
                       ListChange& change);
  DiskOutcome take_back(ListChange change);
  // The copy's entry and clusters once its source and record are settled.
  DiskOutcome write_copy(Place& place, FolderId holder, std::uint64_t size);
  // Forgets what was found, as a FatDisk does when its volume is read anew.
  void forget_found();

  fat::CountedVolume volume_;
  const FolderChart& chart_;
  // Per folder of the chart this disk has met (a chart may have many more), the volume's
  // folder once found, and what its parent holds under its name.
  std::unordered_map<std::uint32_t, FolderId> folders_;
  std::unordered_map<std::uint32_t, Found> found_;
  // The lists read, by the volume's folder: the description lists and the lists of pieces.
  std::vector<std::optional<List>> lists_;
  std::vector<std::optional<List>> piece_lists_;
  std::optional<ListChange> last_line_;
  // The place resolved last and the lookup of its name.
  std::uint64_t ticket_ = 0;
  std::optional<Lookup> lookup_;
};

}  // namespace velm
