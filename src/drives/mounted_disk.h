// The disk in a drive that maps to a directory or to a mounted block device:
// a mounted file system, written through the host's files. What it holds of
// each folder is looked at once and then kept up to date as velm writes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "costs/folder_costs.h"
#include "descriptions/description_append.h"
#include "drives/drive.h"
#include "os/platform.h"

namespace velm {

class MountedDisk final : public Disk {
 public:
  // The directory the disk is mounted at now: the one of the mapping, or where a device is
  // mounted, looked for again at each question (a device may be unmounted meanwhile).
  using Root = std::function<Result<std::string>()>;

  MountedDisk(DiskFacts facts, Files& files, Root root, const FolderChart& chart,
              CopyProgress& progress);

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
  // What the disk holds of a folder of the chart, as far as velm has looked.
  struct Folder {
    std::uint32_t id = 0;                       // its number on this disk
    std::int64_t entries = costs::dot_entries;  // taken: '.', '..' and its names
    bool has_list = false;                      // a description list in any letter case
  };

  // The path below the disk's directory of a folder of the chart ("" for the root).
  std::string relative(std::uint32_t folder) const;
  // Where the folder of the chart is on the disk now (the disk's directory for the root).
  Result<std::string> directory_of(std::uint32_t folder) const;
  // The disk's number of a folder, or of a file (its key's entry), by its path as FAT compares
  // names (letter case ignored).
  std::uint32_t folder_id(const std::string& relative_path);
  // The folder's room as it is kept: looked at the first time it is asked for.
  Folder* known_folder(std::uint32_t folder);
  FolderList& list_of(std::uint32_t folder, const std::string& directory);

  Files& files_;
  Root root_;
  const FolderChart& chart_;
  CopyProgress& progress_;
  std::unordered_map<std::string, std::uint32_t> ids_;   // by lower-case relative path
  std::vector<std::optional<Folder>> folders_;           // per folder of the chart, once seen
  std::unordered_map<std::uint32_t, FolderList> lists_;  // by the disk's number of the folder
  // The list line put last, and which list took it.
  std::optional<std::pair<std::uint32_t, ListAppend>> last_line_;
  // The folders this disk was given, with their times: set once the disk is
  // done, since every entry made in a folder moves its time.
  std::vector<std::pair<std::string, std::int64_t>> made_folders_;
};

}  // namespace velm
