#include "drives/image_drive.h"

#include "drives/disk_label.h"
#include "drives/fat_disk.h"
#include "fat/blank_image.h"
#include "fat/half_made.h"

namespace velm {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
constexpr std::int64_t nanoseconds_per_microsecond = 1000;

}  // namespace

ImageDrive::ImageDrive(Platform& platform, std::string mapping, ImageName name, ImageMedium medium,
                       unsigned format_kb, std::optional<ImageName> label)
    : platform_(platform),
      mapping_(std::move(mapping)),
      name_(std::move(name)),
      medium_(medium),
      format_kb_(format_kb),
      label_(std::move(label)) {}

DiskArrival ImageDrive::arrival(std::int64_t number) {
  if (!name_.is_series()) {
    return {};
  }
  return {DiskArrival::series_image, name_.path_for(number), 0};
}

Result<std::unique_ptr<Disk>> ImageDrive::load(std::int64_t number, const FolderChart& chart) {
  const fat::Geometry& geometry = *fat::floppy_format(format_kb_);
  // The volume serial, as formatting programs make it: from the time.
  const std::int64_t now = platform_.now_nanoseconds();
  const auto serial = static_cast<std::uint32_t>(now / nanoseconds_per_microsecond);
  // The label is checked for the widest number its field is formed with; an
  // image of a series past it gets none where its label no longer fits.
  std::optional<fat::VolumeLabel> label;
  if (label_) {
    if (const Result<fat::VolumeLabel> formed = label_of_disk(*label_, number)) {
      label = *formed;
    }
  }
  const ImageOpening opening{
      .medium = medium_,
      .blank =
          [&] {
            if (!label) {
              return fat::blank_image(geometry, serial);
            }
            const LocalTime local = platform_.local_time(now / nanoseconds_per_second);
            return fat::blank_image(
                geometry, serial, *label,
                {local.year, local.month, local.day, local.hour, local.minute, local.second});
          },
      .zeros_from = std::size_t{fat::data_start_sector(geometry)} * fat::sector_bytes,
  };
  auto image = std::make_unique<ImageFile>(platform_);
  if (Status opened = image->open(name_.path_for(number), opening); !opened) {
    return fail(opened.error());
  }
  if (clear_half_made_ && !image->created()) {
    // A volume damaged otherwise is refused as it is by the load below.
    const Result<std::vector<fat::WriteStep>> cleared = fat::clear_half_made(image->bytes());
    if (cleared && !cleared->empty()) {
      if (const Status written = image->write_back(*cleared); !written) {
        return fail(written.error());
      }
    }
  }
  DiskFacts labels{.keeps_own_label = label_.has_value() && !image->created()};
  if (label_ && !label && image->created()) {
    labels.label_not_formed = label_->path_for(number);
  }
  const std::span<std::uint8_t> bytes = image->bytes();
  FatMedium medium{.image = std::move(image), .platform = &platform_, .progress = progress_};
  Result<std::unique_ptr<FatDisk>> disk =
      FatDisk::load(bytes, chart, std::move(medium), format_kb_, std::move(labels));
  if (!disk) {
    return fail(disk.error());
  }
  return std::unique_ptr<Disk>(std::move(*disk));
}

void ImageDrive::report_copies_to(CopyProgress& progress) { progress_ = &progress; }

std::string ImageDrive::mapping() { return mapping_; }

}  // namespace velm
