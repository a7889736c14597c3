// For the tests of a block device written as an image: a blank floppy in
// /dev/fd0, drive A:, which the mount table does not name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fat/blank_image.h"
#include "fat/geometry.h"
#include "support/fake_platform.h"

namespace velm::device_machine {

inline const std::string device = "/dev/fd0";
inline constexpr unsigned format_kb = 1440;

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A file to copy, and the blank floppy.
inline FakePlatform machine() {
  FakePlatform platform;
  platform.add_file("/src/MAIN.C", "main");
  platform.env["VELM_DRIVE_A"] = device;
  platform.block_devices[device] = 0x0200;
  platform.device_contents[device] = as_text(fat::blank_image(*fat::floppy_format(format_kb), 1));
  return platform;
}

inline std::vector<std::uint8_t> image_on_device(const FakePlatform& platform) {
  const std::string& bytes = platform.device_contents.at(device);
  return {bytes.begin(), bytes.end()};
}

}  // namespace velm::device_machine
