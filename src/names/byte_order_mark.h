// The UTF-8 byte-order mark that editors on Windows put at the start of a
// text file: no part of the text's first name.
#pragma once

#include <string_view>

namespace velm {

inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// The text without a byte-order mark at its start.
inline std::string_view without_byte_order_mark(std::string_view text) {
  return text.starts_with(utf8_byte_order_mark) ? text.substr(utf8_byte_order_mark.size()) : text;
}

}  // namespace velm
