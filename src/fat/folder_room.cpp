#include "fat/folder_room.h"

#include "fat/dir_entry.h"
#include "fat/short_name.h"

namespace velm::fat {
namespace {

constexpr unsigned char continuation_mask = 0xC0;
constexpr unsigned char continuation_bits = 0x80;
constexpr unsigned char four_byte_lead = 0xF0;

// UTF-16 units of valid UTF-8: one per sequence, two for one of four bytes.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & continuation_mask) != continuation_bits) {
      units += byte >= four_byte_lead ? 2 : 1;
    }
  }
  return units;
}

}  // namespace

std::uint32_t entries_for_name(std::string_view name) {
  if (short_form(name)) {
    return 1;
  }
  return 1 + static_cast<std::uint32_t>(entry::long_entries_for(utf16_units(name)));
}

}  // namespace velm::fat
