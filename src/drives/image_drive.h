// A drive that maps to floppy image files: one image the user changes
// between disks, a numbered series of images, or an unmounted block device
// written as one image. velm reads and writes them with its own FAT code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "drives/drive.h"
#include "drives/fat_disk.h"
#include "drives/image_file.h"
#include "drives/image_name.h"
#include "os/platform.h"

namespace velm {

class ImageDrive : public Drive {
 public:
  // `format_kb` is the format of the images this run makes, `label` their volume label.
  ImageDrive(Platform& platform, std::string mapping, ImageName name, ImageMedium medium,
             unsigned format_kb, std::optional<ImageName> label = std::nullopt);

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
  // Writes the disk's changes back; afterwards the disk is lost when they failed.
  Status write_back();
  fat::LocalTime local_time_of(std::int64_t seconds);

  Platform& platform_;
  std::string mapping_;
  ImageName name_;
  ImageMedium medium_;
  unsigned format_kb_;
  std::optional<ImageName> label_;
  std::string label_not_formed_;  // of the disk loaded last
  ImageFile image_;
  CopyProgress* progress_ = &unwatched_copy();
  FatDisk disk_;
};

}  // namespace velm
