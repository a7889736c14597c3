#include "names/text_columns.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velm {

namespace {

constexpr std::string_view cut_mark = "...";

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The wide ranges of Unicode's East Asian Width (W and F), merged where
// they are close: a character counted wide that is not only shortens the line.
constexpr std::array<std::pair<char32_t, char32_t>, 12> wide_ranges = {{
    {0x1100, 0x115F},    // Hangul Jamo
    {0x231A, 0x23FF},    // watch, hourglass and other emoji-like signs
    {0x2600, 0x27BF},    // symbols and dingbats that emoji use
    {0x2E80, 0x303E},    // CJK radicals, punctuation
    {0x3041, 0x33FF},    // kana, bopomofo, CJK compatibility
    {0x3400, 0x4DBF},    // CJK extension A
    {0x4E00, 0xA4CF},    // CJK ideographs, Yi
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE6F},    // CJK compatibility forms, small forms
    {0xFF00, 0xFFE6},    // fullwidth forms
    {0x1F000, 0x3FFFD},  // emoji, CJK extensions B and on
}};

char32_t code_at(std::string_view text, std::size_t at, std::size_t length) {
  static constexpr std::array<unsigned, 5> lead_bits = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(text[at]) & lead_bits[length];
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
  }
  return code;
}

std::size_t columns_of_character(std::string_view text, std::size_t at, std::size_t length) {
  const char32_t code = code_at(text, at, length);
  const bool wide = std::any_of(wide_ranges.begin(), wide_ranges.end(), [&](const auto& range) {
    return code >= range.first && code <= range.second;
  });
  return wide ? 2 : 1;
}

// The length of the character that begins at text[at].
std::size_t length_at(std::string_view text, std::size_t at) {
  std::size_t length = 1;
  while (at + length < text.size() && is_continuation(text[at + length])) {
    ++length;
  }
  return std::min<std::size_t>(length, 4);
}

}  // namespace

std::size_t columns_of(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = length_at(text, at);
    columns += columns_of_character(text, at, length);
    at += length;
  }
  return columns;
}

std::string end_within(std::string_view text, std::size_t columns) {
  if (columns_of(text) <= columns) {
    return std::string(text);
  }
  if (columns <= cut_mark.size()) {
    return {};
  }
  // From the end back, as many whole characters as fit behind the mark.
  std::size_t room = columns - cut_mark.size();
  std::size_t start = text.size();
  while (start > 0) {
    std::size_t begin = start - 1;
    while (begin > 0 && is_continuation(text[begin])) {
      --begin;
    }
    const std::size_t taken = columns_of_character(text, begin, start - begin);
    if (taken > room) {
      break;
    }
    room -= taken;
    start = begin;
  }
  if (start == text.size()) {
    return {};
  }
  return std::string(cut_mark) + std::string(text.substr(start));
}

}  // namespace velm
