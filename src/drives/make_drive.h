// The kind of drive a drive letter maps to.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "drives/drive.h"
#include "drives/image_name.h"
#include "os/platform.h"

namespace velm {

// What make_drive makes of a mapping.
enum class DriveKind {
  planned,  // a dry run: no drive is opened
  mounted,  // a directory (or anything else that is neither a device nor an image)
  device,   // a block device: its mount point, or written as one image
  images,   // one image file, or a numbered series of them
};
DriveKind drive_kind(Files& files, const std::string& mapping, bool dry_run);

// A directory or a mounted device: MountedDrive; a block device: DeviceDrive;
// a regular file or a name ending like an image: ImageDrive; a dry run:
// PlannedDrive, whatever the letter maps to. EINVAL when an image name has a
// percent sign that is neither %% nor one number field.
// New images (and planned disks) get `label`, formed with each disk's number. A run that goes
// on from a series (`continued`) loads the images there cleared of what a run cut off left half
// made; its dry run plans them as they are (ContinuedPlanDrive).
Result<std::unique_ptr<Drive>> make_drive(Platform& platform, char letter, unsigned format_kb,
                                          bool dry_run,
                                          const std::optional<ImageName>& label = std::nullopt,
                                          bool continued = false);

}  // namespace velm
