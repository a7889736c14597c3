#include "drives/disk_names.h"

#include "fat/folder_room.h"
#include "fat/names.h"
#include "fat/short_alias.h"

namespace velm {

std::uint32_t disk_entries_for_name(std::string_view name) {
  return fat::check_name(name) ? fat::entries_for_name(name) : 1;
}

std::size_t dos_name_length(std::string_view name) {
  if (!fat::check_name(name)) {
    return name.size();
  }
  const fat::AliasBasis basis = fat::alias_basis(name);
  return fat::short_name_text(basis.kept ? basis.name() : basis.numbered(1)).size();
}

std::string disk_name_key(std::string_view name) { return fat::long_name_key(name); }

}  // namespace velm
