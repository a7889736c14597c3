// A drive that maps to floppy image files: one image the user changes
// between disks, a numbered series of images, or an unmounted block device
// written as one image. velm reads and writes them with its own FAT code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "drives/drive.h"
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
  Result<std::unique_ptr<Disk>> load(std::int64_t number, const FolderChart& chart) override;
  void report_copies_to(CopyProgress& progress) override;
  std::string mapping() override;

  // From now on, each image there before the run is loaded cleared of what a run cut off left
  // half made on it (see fat/half_made.h), the clearing written back first.
  void clear_half_made() { clear_half_made_ = true; }

 private:
  Platform& platform_;
  std::string mapping_;
  ImageName name_;
  ImageMedium medium_;
  unsigned format_kb_;
  std::optional<ImageName> label_;
  CopyProgress* progress_ = &unwatched_copy();
  bool clear_half_made_ = false;
};

}  // namespace velm
