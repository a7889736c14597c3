#include "drives/disk_names.h"

#include "fat/folder_room.h"
#include "fat/names.h"

namespace velm {

std::uint32_t disk_entries_for_name(std::string_view name) {
  return fat::check_name(name) ? fat::entries_for_name(name) : 1;
}

std::string disk_name_key(std::string_view name) { return fat::long_name_key(name); }

}  // namespace velm
