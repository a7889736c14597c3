// A drive that maps to a directory, or to a block device found in the mount
// table: the disk in it is a mounted file system.
#pragma once

#include <memory>
#include <string>

#include "drives/drive.h"
#include "os/platform.h"

namespace velm {

class MountedDrive : public Drive {
 public:
  MountedDrive(Environment& environment, Files& files, char letter);

  DiskArrival arrival(std::int64_t number) override;
  Result<std::unique_ptr<Disk>> load(std::int64_t number, const FolderChart& chart) override;
  void report_copies_to(CopyProgress& progress) override;
  std::string mapping() override;

  // load with what it looks up first already looked up: the mapping's
  // status, and the directory it resolves to or the errno of that.
  Result<std::unique_ptr<Disk>> load_resolved(const FileStatus& mapped,
                                              Result<std::string> directory,
                                              const FolderChart& chart);

 private:
  Environment& environment_;
  Files& files_;
  char letter_;
  CopyProgress* progress_ = &unwatched_copy();
};

}  // namespace velm
