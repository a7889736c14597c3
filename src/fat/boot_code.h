// The real-mode routine in the boot sector of the disks we format. They hold
// no system: it says so and restarts the machine on a key.
#pragma once

#include <cstdint>
#include <span>

namespace velm::fat {

// The routine and its message, to be placed at boot::code.
std::span<const std::uint8_t> boot_code();

}  // namespace velm::fat
