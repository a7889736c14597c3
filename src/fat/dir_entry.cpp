/*
 * Writes and reads long-name entries, which hold a UTF-16 name in pieces of 13 units, last piece
 * first. Each entry carries the checksum of the short name, which ties it to its short entry. Both
 * directions use one offset table, so they agree on where units lie.
 */
#include "fat/dir_entry.h"

#include <algorithm>

#include "fat/bytes.h"
#include "fat/geometry.h"

namespace velm::fat::entry {
namespace {

// Where the units of a long-name entry lie: 5 from byte 1, 6 from 14, 2 from 28.
constexpr std::size_t unit_offsets[units_per_long_entry] = {1,  3,  5,  7,  9,  14, 16,
                                                            18, 20, 22, 24, 28, 30};
constexpr std::uint8_t long_entry_type = 0;

}  // namespace

std::uint8_t checksum(const ShortName& name) {
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : name) {
    // Rotates the sum right by one bit, then adds the byte modulo 256: 0x01 becomes 0x80 before
    // the addition.
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + byte);
  }
  return sum;
}

void write_long_entry(Bytes bytes, std::u16string_view units, std::size_t k,
                      std::uint8_t short_checksum) {
  const std::size_t count = long_entries_for(units.size());
  // For 20 units count is 2: k = 0 writes units 13 to 19 with order 0x42, k = 1 units 0 to 12 with
  // order 1.
  const std::size_t part = count - 1 - k;
  std::fill(bytes.begin(), bytes.end(), 0);
  bytes[order] = static_cast<std::uint8_t>((part + 1) | (k == 0 ? last_long_entry : 0));
  bytes[attributes] = long_name;
  bytes[long_type] = long_entry_type;
  bytes[long_checksum] = short_checksum;
  for (std::size_t i = 0; i < units_per_long_entry; ++i) {
    const std::size_t at = part * units_per_long_entry + i;
    // A name of exactly 13 units fills its entry and gets no end unit.
    const char16_t unit = at < units.size()    ? units[at]
                          : at == units.size() ? name_end
                                               : name_padding;
    put16(bytes, unit_offsets[i], unit);
  }
}

void long_entry_units(ConstBytes bytes, std::span<char16_t> units) {
  for (std::size_t i = 0; i < units_per_long_entry && i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(get16(bytes, unit_offsets[i]));
  }
}

}  // namespace velm::fat::entry
