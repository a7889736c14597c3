#include "drives/planned_drive.h"

#include <cerrno>

#include "drives/disk_label.h"
#include "drives/planned_disk.h"
#include "fat/geometry.h"

namespace velm {

PlannedDrive::PlannedDrive(unsigned format_kb, const std::optional<ImageName>& label)
    : format_kb_(format_kb),
      // A label takes a root entry, whatever number fills it.
      blank_(*fat::floppy_format(format_kb), label && label_of_disk(*label, 1).ok()) {}

DiskArrival PlannedDrive::arrival(std::int64_t) { return {DiskArrival::planned, {}, format_kb_}; }

Result<std::unique_ptr<Disk>> PlannedDrive::load(std::int64_t, const FolderChart& chart) {
  return std::unique_ptr<Disk>(std::make_unique<PlannedDisk>(blank_, chart, format_kb_));
}

}  // namespace velm
