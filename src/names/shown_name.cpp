#include "names/shown_name.h"

#include <algorithm>

namespace velm {

namespace {

constexpr unsigned char delete_byte = 0x7F;
constexpr unsigned char c1_lead = 0xC2;  // UTF-8 of U+0080 to U+00BF begins with it
constexpr unsigned char c1_first = 0x80;
constexpr unsigned char c1_last = 0x9F;
constexpr char shown_instead = '?';

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence that begins at name[at]; 0 when none begins there.
std::size_t sequence_length(std::string_view name, std::size_t at) {
  const auto lead = static_cast<unsigned char>(name[at]);
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    second_min = lead == 0xE0 ? 0xA0 : 0x80;
    second_max = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    second_min = lead == 0xF0 ? 0x90 : 0x80;
    second_max = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (at + length > name.size()) {
    return 0;
  }
  const auto second = static_cast<unsigned char>(name[at + 1]);
  if (second < second_min || second > second_max) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(static_cast<unsigned char>(name[at + i]))) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string shown_name(std::string_view name) {
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < delete_byte;
  });
  if (plain) {
    return std::string(name);
  }
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == delete_byte) {
      shown += shown_instead;
      ++at;
      continue;
    }
    if (byte < 0x80) {
      shown += name[at++];
      continue;
    }
    const std::size_t length = sequence_length(name, at);
    if (length == 0) {
      // Not UTF-8: a lone C1 byte is a control; other bytes are shown as they are.
      shown += byte >= c1_first && byte <= c1_last ? shown_instead : name[at];
      ++at;
      continue;
    }
    const auto second = static_cast<unsigned char>(name[at + 1]);
    if (byte == c1_lead && second >= c1_first && second <= c1_last) {
      shown += shown_instead;
    } else {
      shown.append(name.substr(at, length));
    }
    at += length;
  }
  return shown;
}

}  // namespace velm
