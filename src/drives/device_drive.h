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
  // The disk of the way the device is now: through its mount point, or as an image.
  Result<std::unique_ptr<Disk>> load(std::int64_t number, const FolderChart& chart) override;
  void report_copies_to(CopyProgress& progress) override;
  std::string mapping() override;

 private:
  Platform& platform_;
  MountedDrive mounted_;
  ImageDrive raw_;
};

}  // namespace velm
