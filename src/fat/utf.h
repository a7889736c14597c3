// UTF-8 and UTF-16, the encodings of names given to us and of long names
// on the disk.
#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace velm::fat {

// The code points of UTF-8 text; EILSEQ when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
Result<std::u32string> decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view code_points);
// UTF-16 with surrogate pairs.
std::u16string encode_utf16(std::u32string_view code_points);
// Code points of UTF-16 units; a lone surrogate becomes U+FFFD.
std::u32string decode_utf16(std::u16string_view units);

// The code point at byte `at` of UTF-8 text, `at` moved past it; a byte
// that begins no valid sequence gives U+FFFD and moves `at` by one.
char32_t next_code_point(std::string_view text, std::size_t& at);
// The UTF-16 units of valid UTF-8 text, into a buffer the caller keeps.
void utf16_of(std::string_view text, std::u16string& units);

}  // namespace velm::fat
