// A freshly formatted floppy image: boot sector, empty FATs and root.
#pragma once

#include <cstdint>
#include <vector>

#include "fat/fat_time.h"
#include "fat/geometry.h"
#include "fat/label.h"

namespace velm::fat {

// The whole image of an empty disk of that format with that volume serial.
std::vector<std::uint8_t> blank_image(const Geometry& geometry, std::uint32_t volume_serial);
// The same with a volume label, as mformat -v writes it: in the boot
// sector, and as the first root entry (attribute 0x08), made at `time`.
std::vector<std::uint8_t> blank_image(const Geometry& geometry, std::uint32_t volume_serial,
                                      const VolumeLabel& label, const LocalTime& time);

}  // namespace velm::fat
