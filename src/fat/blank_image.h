// A freshly formatted floppy image: boot sector, empty FATs and root.
#pragma once

#include <cstdint>
#include <vector>

#include "fat/geometry.h"

namespace velm::fat {

// The whole image of an empty disk of that format with that volume serial.
std::vector<std::uint8_t> blank_image(const Geometry& geometry, std::uint32_t volume_serial);

}  // namespace velm::fat
