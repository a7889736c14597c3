/*
 * Converts between UTF-8, UTF-16 and code points. All reading of UTF-8 goes through
 * next_code_point(), which never fails but yields U+FFFD for a bad byte; decode_utf8() turns that
 * into an error, while utf16_of() lets it through into the units. The UTF-16 functions split code
 * points past U+FFFF into surrogate pairs and join them again.
 */
#include "fat/utf.h"

#include <cerrno>

namespace velm::fat {
namespace {

constexpr char32_t max_code_point = 0x10FFFF;
constexpr char32_t surrogate_first = 0xD800;
constexpr char32_t low_surrogate_first = 0xDC00;
constexpr char32_t surrogate_last = 0xDFFF;
constexpr char32_t first_supplementary = 0x10000;
constexpr char32_t replacement = 0xFFFD;
constexpr unsigned surrogate_bits = 10;
constexpr char32_t surrogate_payload = 0x3FF;

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The lead byte's high bits tell the length, and each byte after it carries 6 bits. U+00FC gives
// 0xC0 | 3 and 0x80 | 0x3C, which is C3 BC.
void append_utf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < first_supplementary) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t& at) {
  // The smallest code point of each sequence length, to refuse overlong forms.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Read without a check, so `at` must be less than the text's size.
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    // A continuation byte without a lead, or a lead of 0xF8 and up.
    ++at;
    return replacement;
  }
  // Tested before the loop so that it can't read past the end. As in the other refusals, `at`
  // moves by one and not by `length`, so a valid character right after the bad lead is still
  // found.
  if (at + length > text.size()) {
    ++at;
    return replacement;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char byte = static_cast<unsigned char>(text[at + k]);
    if (!continuation(byte)) {
      ++at;
      return replacement;
    }
    c = c << 6 | (byte & 0x3F);
  }
  // These can be judged only on the finished value: C1 BF has the shape of a two-byte sequence but
  // gives 0x7F, below 0x80, and ED BF BF gives the surrogate 0xDFFF.
  if (c < smallest[length] || c > max_code_point || (c >= surrogate_first && c <= surrogate_last)) {
    ++at;
    return replacement;
  }
  at += length;
  return c;
}

Result<std::u32string> decode_utf8(std::string_view text) {
  std::u32string code_points;
  // A code point takes at least one byte, so this is enough for any text.
  code_points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t from = i;
    const char32_t c = next_code_point(text, i);
    // U+FFFD itself is three bytes long; a bad byte moves on by one.
    if (c == replacement && i == from + 1) {
      return fail(EILSEQ);
    }
    code_points.push_back(c);
  }
  return code_points;
}

void utf16_of(std::string_view text, std::u16string& units) {
  units.clear();
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_code_point(text, i);
    if (c < first_supplementary) {
      units += static_cast<char16_t>(c);
    } else {
      // The offset has 20 bits, 10 for each half. U+1D518 leaves 0xD518, whose upper bits 0x35
      // give D835 and lower bits 0x118 give DD18.
      const char32_t offset = c - first_supplementary;
      units += static_cast<char16_t>(surrogate_first + (offset >> surrogate_bits));
      units += static_cast<char16_t>(low_surrogate_first + (offset & surrogate_payload));
    }
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string text;
  // Exact for ASCII; other text makes the string grow.
  text.reserve(code_points.size());
  for (const char32_t c : code_points) {
    append_utf8(text, c);
  }
  return text;
}

std::u16string encode_utf16(std::u32string_view code_points) {
  std::u16string units;
  units.reserve(code_points.size());
  for (const char32_t c : code_points) {
    if (c < first_supplementary) {
      units += static_cast<char16_t>(c);
    } else {
      const char32_t offset = c - first_supplementary;
      units += static_cast<char16_t>(surrogate_first + (offset >> surrogate_bits));
      units += static_cast<char16_t>(low_surrogate_first + (offset & surrogate_payload));
    }
  }
  return units;
}

std::u32string decode_utf16(std::u16string_view units) {
  std::u32string code_points;
  code_points.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit < surrogate_first || unit > surrogate_last) {
      code_points += unit;
    } else if (unit < low_surrogate_first && i + 1 < units.size() &&
               units[i + 1] >= low_surrogate_first && units[i + 1] <= surrogate_last) {
      code_points += first_supplementary + ((unit - surrogate_first) << surrogate_bits) +
                     (units[i + 1] - low_surrogate_first);
      // The low half is used up as well.
      ++i;
    } else {
      // Only this unit is replaced; the one after a lone high surrogate is then read in its own
      // right.
      code_points += replacement;
    }
  }
  return code_points;
}

}  // namespace velm::fat
