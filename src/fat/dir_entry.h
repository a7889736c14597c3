// The 32-byte entries of a FAT directory: short entries and the long-name
// entries that go before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fat/names.h"
#include "fat/short_name.h"

namespace velm::fat::entry {

// Short entry fields.
inline constexpr std::size_t name = 0;
inline constexpr std::size_t attributes = 11;
inline constexpr std::size_t case_bits = 12;
// Bits of case_bits (Windows NT): the base, the extension of the short name in small letters.
inline constexpr std::uint8_t lower_case_base = 0x08;
inline constexpr std::uint8_t lower_case_extension = 0x10;
inline constexpr std::size_t creation_hundredths = 13;
inline constexpr std::size_t creation_time = 14;
inline constexpr std::size_t creation_date = 16;
inline constexpr std::size_t access_date = 18;
inline constexpr std::size_t cluster_high = 20;
inline constexpr std::size_t write_time = 22;
inline constexpr std::size_t write_date = 24;
inline constexpr std::size_t first_cluster = 26;
inline constexpr std::size_t size = 28;

inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume_label = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
inline constexpr std::uint8_t long_name = read_only | hidden | system | volume_label;
inline constexpr std::uint8_t long_name_mask = 0x3F;

// First byte of a free entry: past the last entry, or deleted.
inline constexpr std::uint8_t end_mark = 0x00;
inline constexpr std::uint8_t deleted_mark = 0xE5;

// Long-name entry fields: its order number (1 for the entry nearest the
// short entry, marked on the farthest), three runs of UTF-16 units, and the
// checksum of the short name it belongs to.
inline constexpr std::size_t order = 0;
inline constexpr std::uint8_t last_long_entry = 0x40;
inline constexpr std::size_t long_type = 12;
inline constexpr std::size_t long_checksum = 13;
inline constexpr std::size_t units_per_long_entry = 13;
inline constexpr char16_t name_end = 0x0000;
inline constexpr char16_t name_padding = 0xFFFF;

using Bytes = std::span<std::uint8_t, 32>;
using ConstBytes = std::span<const std::uint8_t, 32>;

std::uint8_t checksum(const ShortName& name);
// Long-name entries needed for a name of that many UTF-16 units.
constexpr std::size_t long_entries_for(std::size_t units) {
  return (units + units_per_long_entry - 1) / units_per_long_entry;
}
inline constexpr std::size_t max_long_entries = long_entries_for(max_long_name_units);
// Fills the k-th of the long_entries_for(units.size()) entries of the long
// name, in disk order (the last part of the name comes first).
void write_long_entry(Bytes bytes, std::u16string_view units, std::size_t k,
                      std::uint8_t short_checksum);
// The 13 units of one long-name entry, padding included, into `units`.
void long_entry_units(ConstBytes bytes, std::span<char16_t> units);

}  // namespace velm::fat::entry
