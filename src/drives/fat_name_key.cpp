/*
 * Builds keys whose "slot " and "name " prefixes keep found and unfound names from colliding.
 */
#include "drives/fat_name_key.h"

#include "fat/names.h"

namespace velm {

std::string fat_name_key(const fat::Volume& volume, std::string_view name) {
  if (const std::optional<std::uint32_t> slot = volume.slot_of(name)) {
    return "slot " + std::to_string(*slot);
  }
  return "name " + fat::long_name_key(name);
}

}  // namespace velm
