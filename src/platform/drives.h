// Drives A: and B: as directories: the mount point of the disk in the drive.
//
// VELM_DRIVE_A and VELM_DRIVE_B name a directory or a block device; a block
// device is looked up in the mount table at every query, so a disk mounted
// after the prompt is found. Unset, A: is /dev/fd0 and B: is /dev/fd1.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace velm {

struct DriveDirectory {
  int error = 0;          // 0, or errno when the drive maps to no directory
  std::string directory;  // the directory files of the drive go into
  std::string mapping;    // what the drive maps to: a directory or a device
};

// What the drive letter (A or B, either case) maps to, before resolution.
std::string drive_mapping(Platform& platform, char letter);

DriveDirectory resolve_drive(Platform& platform, char letter);

// Cluster size and free clusters of the disk in the drive.
Allocation query_drive(Platform& platform, char letter);

struct TargetPath {
  int error = 0;
  std::string path;
};

// "X:\NAME" means NAME in the directory of drive X; anything else is a
// path of its own.
TargetPath resolve_target(Platform& platform, std::string_view target);

// Mount point of the most recent mount of a block device in a mount table;
// "" when the device is not mounted.
std::string find_mount_point(Platform& platform, const std::string& device,
                             std::uint64_t device_number);

}  // namespace velm
