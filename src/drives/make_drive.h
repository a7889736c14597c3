// The kind of drive a drive letter maps to.
#pragma once

#include <memory>

#include "drives/drive.h"
#include "os/platform.h"

namespace velm {

// A directory or a mounted device: MountedDrive; a block device: DeviceDrive;
// a regular file or a name ending like an image: ImageDrive; a dry run:
// PlannedDrive, whatever the letter maps to. EINVAL when an image name has a
// percent sign that is neither %% nor one number field.
Result<std::unique_ptr<Drive>> make_drive(Platform& platform, char letter, unsigned format_kb,
                                          bool dry_run);

}  // namespace velm
