#include "drives/planned_drive.h"

#include <algorithm>
#include <cerrno>

#include "drives/disk_label.h"
#include "drives/fat_disk.h"
#include "fat/blank_image.h"
#include "fat/geometry.h"

namespace velm {

namespace {

// Planned disks carry no real time, nor a real serial.
constexpr fat::LocalTime plan_time{};
constexpr std::uint32_t plan_serial = 0;

}  // namespace

PlannedDrive::PlannedDrive(unsigned format_kb, const std::optional<ImageName>& label)
    : format_kb_(format_kb) {
  const fat::Geometry& blank = *fat::floppy_format(format_kb);
  // A label takes a root entry, whatever number fills it.
  const Result<fat::VolumeLabel> first = label ? label_of_disk(*label, 1) : fail(ENOENT);
  bytes_ = first ? fat::blank_image(blank, plan_serial, *first, plan_time)
                 : fat::blank_image(blank, plan_serial);
  const std::size_t metadata_bytes = std::size_t{fat::data_start_sector(blank)} * fat::sector_bytes;
  blank_metadata_.assign(bytes_.begin(),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(metadata_bytes));
}

DiskArrival PlannedDrive::arrival(std::int64_t) { return {DiskArrival::planned, {}, format_kb_}; }

Result<std::unique_ptr<Disk>> PlannedDrive::load(std::int64_t, const FolderChart& chart) {
  // A plan writes no data, so the data area of the last disk can stay.
  std::copy(blank_metadata_.begin(), blank_metadata_.end(), bytes_.begin());
  Result<std::unique_ptr<FatDisk>> disk = FatDisk::load(bytes_, chart, FatMedium{}, format_kb_);
  if (!disk) {
    return fail(disk.error());
  }
  return std::unique_ptr<Disk>(std::move(*disk));
}

}  // namespace velm
