#include "drives/make_drive.h"

#include "drives/device_drive.h"
#include "drives/drive_mapping.h"
#include "drives/image_drive.h"
#include "drives/image_name.h"
#include "drives/mounted_drive.h"
#include "drives/planned_drive.h"

namespace velm {

Result<std::unique_ptr<Drive>> make_drive(Platform& platform, char letter, unsigned format_kb,
                                          bool dry_run) {
  if (dry_run) {
    return std::unique_ptr<Drive>(std::make_unique<PlannedDrive>(format_kb));
  }
  std::string mapping = drive_mapping(platform, letter);
  const FileKind kind = platform.stat_path(mapping).kind;
  if (kind == FileKind::block_device) {
    return std::unique_ptr<Drive>(std::make_unique<DeviceDrive>(platform, letter, format_kb));
  }
  const bool image =
      kind == FileKind::regular || (kind == FileKind::absent && has_image_extension(mapping));
  if (!image) {
    return std::unique_ptr<Drive>(std::make_unique<MountedDrive>(platform, platform, letter));
  }
  Result<ImageName> name = ImageName::parse(mapping);
  if (!name) {
    return fail(name.error());
  }
  return std::unique_ptr<Drive>(std::make_unique<ImageDrive>(
      platform, std::move(mapping), std::move(*name), ImageMedium::files, format_kb));
}

}  // namespace velm
