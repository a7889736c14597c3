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
    : format_kb_(format_kb), label_(label) {
  const fat::Geometry& blank = *fat::floppy_format(format_kb);
  const std::size_t metadata_bytes = std::size_t{fat::data_start_sector(blank)} * fat::sector_bytes;
  const auto metadata_of = [&](const std::vector<std::uint8_t>& image) {
    return std::vector<std::uint8_t>(image.begin(),
                                     image.begin() + static_cast<std::ptrdiff_t>(metadata_bytes));
  };
  bytes_ = fat::blank_image(blank, plan_serial);
  unlabelled_metadata_ = metadata_of(bytes_);
  // A label takes a root entry, whatever number fills it: the first disk's stands for all
  // whose label can be formed.
  if (const Result<fat::VolumeLabel> first = label ? label_of_disk(*label, 1) : fail(ENOENT)) {
    labelled_metadata_ = metadata_of(fat::blank_image(blank, plan_serial, *first, plan_time));
  }
}

DiskArrival PlannedDrive::arrival(std::int64_t) { return {DiskArrival::planned, {}, format_kb_}; }

Result<std::unique_ptr<Disk>> PlannedDrive::load(std::int64_t number, const FolderChart& chart) {
  // As an image of a series: without a label where the disk's number cannot form it.
  DiskFacts labels;
  const bool labelled = !labelled_metadata_.empty() && label_of_disk(*label_, number).ok();
  if (!labelled_metadata_.empty() && !labelled) {
    labels.label_not_formed = label_->path_for(number);
  }
  const std::vector<std::uint8_t>& blank = labelled ? labelled_metadata_ : unlabelled_metadata_;
  // A plan writes no data, so the data area of the last disk can stay.
  std::copy(blank.begin(), blank.end(), bytes_.begin());
  Result<std::unique_ptr<FatDisk>> disk =
      FatDisk::load(bytes_, chart, FatMedium{}, format_kb_, std::move(labels));
  if (!disk) {
    return fail(disk.error());
  }
  return std::unique_ptr<Disk>(std::move(*disk));
}

}  // namespace velm
