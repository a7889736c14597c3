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
// As stored: base and extension upper-cased, each padded with spaces.
using ShortName = std::array<std::uint8_t, short_name_length>;

struct ShortForm {
  ShortName name{};
};

// The character with an ASCII letter upper-cased; any other as it is.
inline char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// True for the characters a short name may hold: ASCII letters, digits and
// the symbols !#$%&'()-@^_`{}~.
bool short_name_character(char c);
// The entry of a name that one short entry holds: a valid 8.3 name without
// small letters; nothing for any other name. A name in small letters gets a
// long name, so that every reader gives it back as it was written: the
// case bits of byte 12 that Windows NT sets for one are no part of the
// published layout, and readers that follow only that show it in capitals.
std::optional<ShortForm> short_form(std::string_view name);
// True when the name is a valid 8.3 name in some letter case.
bool valid_short_name(std::string_view name);
// The name as lookups see it: "BASE.EXT", or "BASE" without an extension.
std::string short_name_text(const ShortName& name);

}  // namespace velm::fat
