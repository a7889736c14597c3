#include "drives/make_drive.h"

#include "drives/continued_plan_drive.h"
#include "drives/device_drive.h"
#include "drives/drive_mapping.h"
#include "drives/image_drive.h"
#include "drives/image_name.h"
#include "drives/mounted_drive.h"
#include "drives/planned_drive.h"

namespace velm {

DriveKind drive_kind(Files& files, const std::string& mapping, bool dry_run) {
  if (dry_run) {
    return DriveKind::planned;
  }
  const FileKind kind = files.stat_path(mapping).kind;
  if (kind == FileKind::block_device) {
    return DriveKind::device;
  }
  // A series such as disk%02d.img is looked up literally and is normally absent, so its extension
  // decides. An existing directory named x.img still counts as mounted.
  const bool image =
      kind == FileKind::regular || (kind == FileKind::absent && has_image_extension(mapping));
  return image ? DriveKind::images : DriveKind::mounted;
}

Result<std::unique_ptr<Drive>> make_drive(Platform& platform, char letter, unsigned format_kb,
                                          bool dry_run, const std::optional<ImageName>& label,
                                          bool continued) {
  if (dry_run && continued) {
    std::string mapping = drive_mapping(platform, letter);
    Result<ImageName> series = ImageName::parse(mapping);
    if (!series) {
      return fail(series.error());
    }
    return std::unique_ptr<Drive>(std::make_unique<ContinuedPlanDrive>(
        platform, std::move(mapping), std::move(*series), format_kb, label));
  }
  std::string mapping = dry_run ? std::string() : drive_mapping(platform, letter);
  switch (drive_kind(platform, mapping, dry_run)) {
    case DriveKind::planned:
      return std::unique_ptr<Drive>(std::make_unique<PlannedDrive>(format_kb, label));
    case DriveKind::device:
      return std::unique_ptr<Drive>(std::make_unique<DeviceDrive>(platform, letter, format_kb));
    case DriveKind::mounted:
      return std::unique_ptr<Drive>(std::make_unique<MountedDrive>(platform, platform, letter));
    case DriveKind::images:
      break;
  }
  Result<ImageName> name = ImageName::parse(mapping);
  if (!name) {
    return fail(name.error());
  }
  auto drive = std::make_unique<ImageDrive>(platform, std::move(mapping), std::move(*name),
                                            ImageMedium::files, format_kb, label);
  if (continued) {
    drive->clear_half_made();
  }
  return std::unique_ptr<Drive>(std::move(drive));
}

}  // namespace velm
