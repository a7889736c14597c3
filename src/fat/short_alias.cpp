#include "fat/short_alias.h"

#include <algorithm>

#include "fat/utf.h"

namespace velm::fat {
namespace {

constexpr std::uint32_t max_tail = 999999;
constexpr char stand_in = '_';
constexpr char tail_mark = '~';

char basis_character(char32_t c) {
  constexpr char32_t ascii_end = 0x80;
  if (c < ascii_end && short_name_character(static_cast<char>(c))) {
    return to_upper(static_cast<char>(c));
  }
  return stand_in;
}

ShortName padded(std::string_view base, std::string_view extension) {
  ShortName name;
  name.fill(' ');
  std::copy(base.begin(), base.end(), name.begin());
  std::copy(extension.begin(), extension.end(), name.begin() + short_base_length);
  return name;
}

}  // namespace

std::optional<ShortName> short_alias(std::string_view name,
                                     const std::function<bool(const std::string&)>& taken) {
  const Result<std::u32string> decoded = decode_utf8(name);
  if (!decoded.ok()) {
    return std::nullopt;
  }
  std::u32string text;
  for (const char32_t c : *decoded) {
    if (c != ' ' && (c != '.' || !text.empty())) {
      text += c;
    }
  }
  const std::size_t last_dot = text.rfind('.');
  std::string base;
  std::string extension;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (last_dot != std::u32string::npos && i > last_dot) {
      if (extension.size() < short_extension_length) {
        extension += basis_character(text[i]);
      }
    } else if (text[i] != '.' && base.size() < short_base_length) {
      base += basis_character(text[i]);
    }
  }
  if (base.empty()) {
    base += stand_in;
  }
  if (valid_short_name(name)) {
    const ShortName basis = padded(base, extension);
    if (!taken(short_name_text(basis))) {
      return basis;
    }
  }
  for (std::uint32_t n = 1; n <= max_tail; ++n) {
    const std::string tail = tail_mark + std::to_string(n);
    const std::string numbered =
        base.substr(0, std::min(base.size(), short_base_length - tail.size())) + tail;
    const ShortName candidate = padded(numbered, extension);
    if (!taken(short_name_text(candidate))) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace velm::fat
