// The drive of a dry run: every disk a blank floppy of the run's format,
// simulated with the same FAT model as an image, nothing read or written.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "drives/drive.h"
#include "drives/fat_disk.h"
#include "drives/image_name.h"

namespace velm {

class PlannedDrive : public Drive {
 public:
  // Each disk a blank floppy of the format, with `label` when one is given.
  explicit PlannedDrive(unsigned format_kb, const std::optional<ImageName>& label = std::nullopt);

  DiskArrival arrival(std::int64_t number) override;
  Result<Room> load_disk(std::int64_t number) override;
  DiskFacts facts() override;
  Status append_entry(const DiskPath& folder, std::string_view entry) override;
  Status take_back_entry() override;
  Status may_replace(const DiskPath& path) override;
  Result<std::size_t> make_folders(const DiskPath& path) override;
  Status copy_in(const SourceFile& source, const DiskPath& path) override;
  void report_copies_to(CopyProgress& progress) override;
  Status disk_usable() override;
  Result<Room> query_room() override;
  FolderRoom folder_room(const DiskPath& folder) override;
  PathKeys path_keys(const DiskPath& path) override;
  Status finish_disk() override;
  Status discard_disk() override;
  std::string mapping() override;

 private:
  unsigned format_kb_;
  std::optional<ImageName> label_;
  std::vector<std::uint8_t> bytes_;  // the disk being planned
  // Boot sector, FATs and root of a blank floppy of the format, without and with the label
  // (empty without one): all a plan changes.
  std::vector<std::uint8_t> unlabelled_metadata_;
  std::vector<std::uint8_t> labelled_metadata_;
  std::string label_not_formed_;  // of the disk loaded last
  FatDisk disk_;
};

}  // namespace velm
