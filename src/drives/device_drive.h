// A drive that maps to a block device: a disk the system has mounted is
// filled through its mount point; one it has not is written as an image.
#pragma once

#include "drives/image_drive.h"
#include "drives/mounted_drive.h"

namespace velm {

class DeviceDrive : public Drive {
 public:
  DeviceDrive(Platform& platform, char letter, unsigned format_kb);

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
  Platform& platform_;
  MountedDrive mounted_;
  ImageDrive raw_;
  Drive* current_;  // the way of the disk loaded last
};

}  // namespace velm
