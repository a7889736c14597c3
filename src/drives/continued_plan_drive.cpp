#include "drives/continued_plan_drive.h"

#include <algorithm>
#include <cerrno>

#include "drives/fat_disk.h"
#include "drives/series_images.h"
#include "fat/half_made.h"

namespace velm {

namespace {

// Larger than any floppy's image (as ImageFile refuses one).
constexpr std::uint64_t largest_image_bytes = std::uint64_t{8} << 20;

}  // namespace

ContinuedPlanDrive::ContinuedPlanDrive(Platform& platform, std::string mapping, ImageName series,
                                       unsigned format_kb, const std::optional<ImageName>& label)
    : platform_(platform),
      mapping_(std::move(mapping)),
      series_(std::move(series)),
      format_kb_(format_kb),
      blank_(format_kb, label),
      existing_(existing_series_images(platform, series_)) {}

DiskArrival ContinuedPlanDrive::arrival(std::int64_t number) {
  if (std::binary_search(existing_.begin(), existing_.end(), number)) {
    return {DiskArrival::series_image, series_.path_for(number), 0};
  }
  return blank_.arrival(number);
}

Result<std::unique_ptr<Disk>> ContinuedPlanDrive::load(std::int64_t number,
                                                       const FolderChart& chart) {
  if (!std::binary_search(existing_.begin(), existing_.end(), number)) {
    return blank_.load(number, chart);
  }
  auto image = images_.find(number);
  if (image == images_.end()) {
    std::vector<std::uint8_t> bytes;
    const std::string path = series_.path_for(number);
    if (const FileStatus status = platform_.stat_path(path);
        status.kind == FileKind::regular && status.size <= largest_image_bytes) {
      bytes.reserve(static_cast<std::size_t>(status.size));
    }
    const Status read =
        platform_.read_pieces(series_.path_for(number), [&](std::string_view piece) {
          bytes.insert(bytes.end(), piece.begin(), piece.end());
          return bytes.size() <= largest_image_bytes;
        });
    if (!read) {
      return fail(read.error());
    }
    if (bytes.size() > largest_image_bytes) {
      return fail(EINVAL);
    }
    (void)fat::clear_half_made(bytes);
    image = images_.emplace(number, std::move(bytes)).first;
  }
  Result<std::unique_ptr<FatDisk>> disk = FatDisk::load(
      image->second, chart,
      FatMedium{.image = nullptr, .platform = &platform_, .progress = nullptr}, format_kb_);
  if (!disk) {
    return fail(disk.error());
  }
  return std::unique_ptr<Disk>(std::move(*disk));
}

}  // namespace velm
