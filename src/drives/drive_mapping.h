// What drives A: and B: map to: the directory files of the drive go into.
//
// VELM_DRIVE_A and VELM_DRIVE_B name a directory or a block device; a block
// device is looked up in the mount table at every query, so a disk mounted
// after the prompt is found. Unset, A: is /dev/fd0 and B: is /dev/fd1.
#pragma once

#include <string>

#include "os/platform.h"

namespace velm {

// What the drive letter (A or B, either case) maps to, before resolution.
std::string drive_mapping(Environment& environment, char letter);

// The directory a mapping stands for now: the directory itself, or where its
// block device is mounted. ENOENT when the path does not exist, ENODEV when
// the device is not mounted, ENOTDIR for anything else.
Result<std::string> resolve_mapping(Files& files, const std::string& mapping);
// The same from the status stat_path has just given of the mapping.
Result<std::string> resolve_mapping(Files& files, const std::string& mapping,
                                    const FileStatus& status);

// Mount point of the most recent mount of a block device, found in the mount
// table by its device number (never by the name a line gives its source,
// which any user's FUSE mount can forge), and checked once to be on that
// device; "" when the device is not mounted.
std::string find_mount_point(Files& files, const FileStatus& device);

}  // namespace velm
