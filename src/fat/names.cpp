/*
 * Decides which names can be written and makes the keys by which names are looked up. check_name()
 * tests the characters first, then the ending and device names, and the length last, so the first
 * rule broken sets the error. long_name_key() has a short path for ASCII and decodes other names;
 * same_fat_name() compares the keys it makes.
 */
#include "fat/names.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "fat/case_folding.h"
#include "fat/short_name.h"
#include "fat/utf.h"

namespace velm::fat {
namespace {

constexpr char32_t first_printable = 0x20;
constexpr char32_t delete_character = 0x7F;
constexpr char32_t first_non_ascii = 0x80;
constexpr std::u32string_view forbidden = U"\"*/:<>?\\|";

bool can_stand_in_name(char32_t c) {
  return c >= first_printable && c != delete_character && forbidden.find(c) == forbidden.npos;
}

bool ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < first_non_ascii; });
}

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// b must be in upper case already, since only a is converted.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return to_upper(x) == y; });
}

}  // namespace

bool device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  static constexpr std::array<std::string_view, 2> numbered = {"COM", "LPT"};
  // Only the part before the first dot counts: nul.tar.gz gives nul, while readme.con gives readme
  // and is no device.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') {
    base.remove_suffix(1);
  }
  if (std::any_of(plain.begin(), plain.end(),
                  [&](std::string_view d) { return equal_ignoring_case(base, d); })) {
    return true;
  }
  constexpr std::size_t numbered_length = 4;
  // COM1 has four characters and ends in a digit from 1 to 9; COM0 fails on the digit, LPT10 on
  // the length.
  return base.size() == numbered_length && base.back() >= '1' && base.back() <= '9' &&
         std::any_of(numbered.begin(), numbered.end(), [&](std::string_view d) {
           return equal_ignoring_case(base.substr(0, numbered_length - 1), d);
         });
}

Status check_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return fail(EINVAL);
  }
  // ASCII names, nearly all of them, need no decoding: a byte is a unit.
  std::size_t units = name.size();
  if (ascii(name)) {
    if (!std::all_of(name.begin(), name.end(), [](char c) { return can_stand_in_name(c); })) {
      return fail(EINVAL);
    }
  } else {
    const Result<std::u32string> code_points = decode_utf8(name);
    if (!code_points.ok()) {
      return fail(code_points.error());
    }
    if (!std::all_of(code_points->begin(), code_points->end(), can_stand_in_name)) {
      return fail(EINVAL);
    }
    // The limit counts UTF-16 units, not code points: one past U+FFFF, such as U+1D518, takes two.
    units = encode_utf16(*code_points).size();
  }
  if (name.back() == '.' || name.back() == ' ' || device_name(name)) {
    return fail(EINVAL);
  }
  if (units > max_long_name_units) {
    return fail(ENAMETOOLONG);
  }
  return {};
}

void long_name_key(std::string_view name, std::string& key) {
  if (ascii(name)) {
    // For ASCII, simple case folding is plain lower-casing, so this gives the same key as the
    // decoding path below.
    key.assign(name);
    std::transform(key.begin(), key.end(), key.begin(), to_lower);
    return;
  }
  const Result<std::u32string> code_points = decode_utf8(name);
  // Bytes that do not decode are their own key, so such a name matches only one that is equal byte
  // for byte.
  if (!code_points.ok()) {
    key.assign(name);
    return;
  }
  key = encode_utf8(fold_case(*code_points));
}

void short_name_key(std::string_view name, std::string& key) {
  key.assign(name);
  std::transform(key.begin(), key.end(), key.begin(), to_upper);
}

std::string long_name_key(std::string_view name) {
  std::string key;
  long_name_key(name, key);
  return key;
}

std::string short_name_key(std::string_view name) {
  std::string key;
  short_name_key(name, key);
  return key;
}

bool same_fat_name(std::string_view a, std::string_view b) {
  return a == b || long_name_key(a) == long_name_key(b);
}

}  // namespace velm::fat
