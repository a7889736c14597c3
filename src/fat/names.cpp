#include "fat/names.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "fat/case_folding.h"
#include "fat/short_name.h"
#include "fat/utf.h"

namespace velm::fat {
namespace {

constexpr char32_t first_printable = 0x20;
constexpr char32_t delete_character = 0x7F;
constexpr std::u32string_view forbidden = U"\"*/:<>?\\|";

bool can_stand_in_name(char32_t c) {
  return c >= first_printable && c != delete_character && forbidden.find(c) == forbidden.npos;
}

}  // namespace

Status check_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return fail(EINVAL);
  }
  const Result<std::u32string> code_points = decode_utf8(name);
  if (!code_points.ok()) {
    return fail(code_points.error());
  }
  for (const char32_t c : *code_points) {
    if (!can_stand_in_name(c)) {
      return fail(EINVAL);
    }
  }
  if (name.back() == '.' || name.back() == ' ') {
    return fail(EINVAL);
  }
  if (encode_utf16(*code_points).size() > max_long_name_units) {
    return fail(ENAMETOOLONG);
  }
  return {};
}

std::string long_name_key(std::string_view name) {
  const Result<std::u32string> code_points = decode_utf8(name);
  if (!code_points.ok()) {
    return std::string(name);
  }
  return encode_utf8(fold_case(*code_points));
}

std::string short_name_key(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), to_upper);
  return key;
}

bool same_fat_name(std::string_view a, std::string_view b) {
  return a == b || long_name_key(a) == long_name_key(b);
}

}  // namespace velm::fat
