// For the tests of Volume: images, volumes and file contents.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fat/blank_image.h"
#include "fat/volume.h"

namespace velm::fat::testing {

inline constexpr LocalTime test_time = {
    .year = 2024, .month = 5, .day = 17, .hour = 13, .minute = 45, .second = 30};
inline constexpr std::uint32_t test_serial = 0x2024'0517;

inline std::vector<std::uint8_t> blank(unsigned kb) {
  return blank_image(*floppy_format(kb), test_serial);
}

// The volume of an image that must open.
inline Volume open_volume(std::span<std::uint8_t> image) { return Volume::open(image).value(); }

inline std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline Status write(Volume& volume, std::string_view name, std::string_view contents) {
  return volume.write_file(name, static_cast<std::uint32_t>(contents.size()), bytes(contents),
                           test_time);
}

inline std::string read(const Volume& volume, std::string_view name) {
  const Result<std::vector<std::uint8_t>> contents = volume.read_file(name);
  return contents.ok() ? std::string(contents->begin(), contents->end()) : "<error>";
}

}  // namespace velm::fat::testing
