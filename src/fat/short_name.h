// 8.3 names: the short name of every directory entry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velm::fat {

inline constexpr std::size_t short_base_length = 8;
inline constexpr std::size_t short_extension_length = 3;
inline constexpr std::size_t short_name_length = short_base_length + short_extension_length;
// Bits of an entry's byte 12 that show an all-lower-case part in lower case.
inline constexpr std::uint8_t lower_case_base = 0x08;
inline constexpr std::uint8_t lower_case_extension = 0x10;

// As stored: base and extension upper-cased, each padded with spaces.
using ShortName = std::array<std::uint8_t, short_name_length>;

struct ShortForm {
  ShortName name{};
  std::uint8_t case_bits = 0;
};

// The character with an ASCII letter upper-cased; any other as it is.
inline char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// True for the characters a short name may hold: ASCII letters, digits and
// the symbols !#$%&'()-@^_`{}~.
bool short_name_character(char c);
// The entry of a name that one short entry holds: a valid 8.3 name whose
// base and extension are each in one letter case; nothing for any other name.
std::optional<ShortForm> short_form(std::string_view name);
// True when the name is a valid 8.3 name in some letter case.
bool valid_short_name(std::string_view name);
// The name as lookups see it: "BASE.EXT", or "BASE" without an extension.
std::string short_name_text(const ShortName& name);

}  // namespace velm::fat
