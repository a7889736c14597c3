/*
 * Makes a name fit to show by replacing control characters and broken UTF-8 with '?'. A name of
 * printable ASCII is returned at once; any other is walked from front to back, where sequence_at
 * decodes what begins at a byte above ASCII and is_shown_as_is decides whether that character
 * stays.
 */
#include "names/shown_name.h"

#include <algorithm>

namespace velm {

namespace {

constexpr unsigned char delete_byte = 0x7F;
constexpr char32_t c1_first = 0x80;
constexpr char32_t c1_last = 0x9F;
constexpr char32_t embeddings_first = 0x202A;  // LRE, RLE, PDF, LRO, RLO
constexpr char32_t embeddings_last = 0x202E;
constexpr char32_t isolates_first = 0x2066;  // LRI, RLI, FSI, PDI
constexpr char32_t isolates_last = 0x2069;
constexpr char shown_instead = '?';

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Sequence {
  std::size_t length = 0;  // 0: no valid UTF-8 sequence begins here
  char32_t code = 0;
};

// The UTF-8 sequence that begins at name[at] (shortest forms only, no
// surrogates, nothing above U+10FFFF).
Sequence sequence_at(std::string_view name, std::size_t at) {
  // The caller makes sure that at lies inside the name.
  const auto lead = static_cast<unsigned char>(name[at]);
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  char32_t code = 0;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they are no lead bytes here.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
    // would be a surrogate.
    second_min = lead == 0xE0 ? 0xA0 : 0x80;
    second_max = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    // The same for four bytes: 0xF0 needs at least 0x90, and 0xF4 at most 0x8F to stay within
    // U+10FFFF.
    second_min = lead == 0xF0 ? 0x90 : 0x80;
    second_max = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {};
  }
  // Checked before any further byte is read, as a name may end in the middle of a sequence.
  if (at + length > name.size()) {
    return {};
  }
  const auto second = static_cast<unsigned char>(name[at + 1]);
  if (second < second_min || second > second_max) {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(name[at + i]);
    if (!is_continuation(byte)) {
      return {};
    }
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    code = (code << 6) | (byte & 0x3Fu);
  }
  return {length, code};
}

bool is_shown_as_is(char32_t code) {
  return !(code >= c1_first && code <= c1_last) &&
         !(code >= embeddings_first && code <= embeddings_last) &&
         !(code >= isolates_first && code <= isolates_last);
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
    // Where char is signed, a byte such as 0xE9 would be negative and pass for ASCII without the
    // cast.
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x80) {
      shown += byte < 0x20 || byte == delete_byte ? shown_instead : name[at];
      ++at;
      continue;
    }
    const Sequence sequence = sequence_at(name, at);
    if (sequence.length == 0) {
      shown += shown_instead;  // not UTF-8: one mark per byte
      ++at;
      continue;
    }
    if (is_shown_as_is(sequence.code)) {
      shown.append(name.substr(at, sequence.length));
    } else {
      shown += shown_instead;
    }
    // The whole sequence is passed over, so a replaced character leaves one '?', however many
    // bytes it had.
    at += sequence.length;
  }
  return shown;
}

}  // namespace velm
