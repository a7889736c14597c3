#include "fat/short_name.h"

#include <algorithm>

#include "fat/dir_entry.h"

namespace velm::fat {
namespace {

constexpr std::string_view symbols = "!#$%&'()-@^_`{}~";
constexpr std::uint8_t padding = ' ';
// A first byte of 0xE5 marks a free entry, so a name beginning so is stored with 0x05.
constexpr std::uint8_t stored_e5 = 0x05;

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool valid_part(std::string_view part, std::size_t longest, bool may_be_empty) {
  if (part.size() > longest || (part.empty() && !may_be_empty)) {
    return false;
  }
  return std::all_of(part.begin(), part.end(), short_name_character);
}

bool any_lower(std::string_view part) { return std::any_of(part.begin(), part.end(), lower); }

// Base and extension of a valid 8.3 name.
std::optional<std::pair<std::string_view, std::string_view>> split(std::string_view name) {
  // The first dot splits, and a later one ends up in the extension, where it is refused as no
  // valid character: "a.b.c" fails although "b.c" is only 3 long. ".x" fails for its empty base,
  // and "abc." for its dot with nothing after it, while "abc" passes.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (!valid_part(base, short_base_length, false) ||
      !valid_part(extension, short_extension_length, true) ||
      (dot != std::string_view::npos && extension.empty())) {
    return std::nullopt;
  }
  return std::pair{base, extension};
}

}  // namespace

// Works on single bytes and ASCII ranges, whatever the locale, so no byte of a multi-byte UTF-8
// character passes.
bool short_name_character(char c) {
  return lower(c) || upper(c) || digit(c) || symbols.find(c) != std::string_view::npos;
}

bool valid_short_name(std::string_view name) { return split(name).has_value(); }

std::optional<ShortForm> short_form(std::string_view name) {
  const auto parts = split(name);
  if (!parts) {
    return std::nullopt;
  }
  const auto [base, extension] = *parts;
  if (any_lower(base) || any_lower(extension)) {
    return std::nullopt;
  }
  ShortForm form;
  form.name.fill(padding);
  // Indexed within the name's bounds: split() keeps the parts short enough,
  // and the bounds say so to the optimiser too.
  for (std::size_t i = 0; i < base.size() && i < short_base_length; ++i) {
    form.name[i] = static_cast<std::uint8_t>(base[i]);
  }
  for (std::size_t i = 0; i < extension.size() && short_base_length + i < short_name_length; ++i) {
    form.name[short_base_length + i] = static_cast<std::uint8_t>(extension[i]);
  }
  return form;
}

std::string short_name_text(const ShortName& name) {
  std::string text;
  std::size_t base_end = short_base_length;
  // Trims from the end only, so a space inside a part stays. The base may shrink to nothing, which
  // the check of text[0] below allows for.
  while (base_end > 0 && name[base_end - 1] == padding) {
    --base_end;
  }
  std::size_t extension_end = short_name_length;
  while (extension_end > short_base_length && name[extension_end - 1] == padding) {
    --extension_end;
  }
  text.assign(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(base_end));
  // Only the first byte has this substitute; it is undone here so that the text holds the name's
  // real byte.
  if (!text.empty() && static_cast<std::uint8_t>(text[0]) == stored_e5) {
    text[0] = static_cast<char>(entry::deleted_mark);
  }
  if (extension_end > short_base_length) {
    text += '.';
    text.append(name.begin() + short_base_length,
                name.begin() + static_cast<std::ptrdiff_t>(extension_end));
  }
  return text;
}

}  // namespace velm::fat
