// A drive that maps to a directory, or to a block device found in the mount
// table: the disk in it is a mounted file system.
#pragma once

#include "drives/drive.h"
#include "os/platform.h"

namespace velm {

class MountedDrive : public Drive {
 public:
  MountedDrive(Platform& platform, char letter);

  DiskArrival arrival(std::int64_t number) override;
  std::string disk_name(std::int64_t number) override;
  Result<DiskRoom> load_disk(std::int64_t number) override;
  Status append_entry(std::string_view entry) override;
  Status copy_in(const std::string& source, const std::string& name) override;
  Result<DiskRoom> query_room() override;
  Status finish_disk() override;
  std::string mapping() override;

 private:
  // The directory the drive maps to now: a device may have been mounted or
  // unmounted since the last look.
  Result<std::string> root();

  Platform& platform_;
  char letter_;
};

}  // namespace velm
