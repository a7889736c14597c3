#include "drives/planned_drive.h"

#include <cerrno>

#include "drives/disk_label.h"
#include "drives/planned_disk.h"
#include "fat/geometry.h"

namespace velm {

PlannedDrive::PlannedDrive(unsigned format_kb, const std::optional<ImageName>& label)
    : format_kb_(format_kb), label_(label), unlabelled_(*fat::floppy_format(format_kb), false) {
  if (label && label_of_disk(*label, 1).ok()) {
    labelled_.emplace(*fat::floppy_format(format_kb), true);
  }
}

DiskArrival PlannedDrive::arrival(std::int64_t) { return {DiskArrival::planned, {}, format_kb_}; }

Result<std::unique_ptr<Disk>> PlannedDrive::load(std::int64_t number, const FolderChart& chart) {
  // As an image of a series: without a label where the disk's number cannot form it.
  std::string not_formed;
  const bool labelled = labelled_ && label_of_disk(*label_, number).ok();
  if (labelled_ && !labelled) {
    not_formed = label_->path_for(number);
  }
  return std::unique_ptr<Disk>(std::make_unique<PlannedDisk>(labelled ? *labelled_ : unlabelled_,
                                                             chart, format_kb_, not_formed));
}

}  // namespace velm
