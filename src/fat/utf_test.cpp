/*
 * Runs the UTF-8 decoder over one valid or broken sequence at a time, encoding each valid result
 * back to the same bytes, and then checks UTF-16 in both directions, with pairs and with lone
 * surrogates.
 */
#include "fat/utf.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace velm::fat {
namespace {

TEST(FatUtf, DecodesEveryLengthAndRefusesBadSequences) {
  struct Case {
    const char* name;
    std::string_view text;
    std::u32string code_points;  // empty with error
    int error;
  };
  // The refused values lie right at the limits: C1 BF would be 0x7F, E0 9F BF 0x7FF and F0 8F BF
  // BF 0xFFFF, each the largest that fits a shorter form, and F4 90 80 80 would be 0x110000, one
  // past the largest code point.
  const Case cases[] = {
      {.name = "ASCII", .text = "az", .code_points = U"az", .error = 0},
      {.name = "two bytes", .text = "\xC3\xBC", .code_points = U"\u00FC", .error = 0},
      {.name = "three bytes", .text = "\xE6\x97\xA5", .code_points = U"\u65E5", .error = 0},
      {.name = "four bytes", .text = "\xF0\x9D\x94\x98", .code_points = U"\U0001D518", .error = 0},
      {.name = "largest", .text = "\xF4\x8F\xBF\xBF", .code_points = U"\U0010FFFF", .error = 0},
      {.name = "overlong two", .text = "\xC1\xBF", .code_points = U"", .error = EILSEQ},
      {.name = "overlong three", .text = "\xE0\x9F\xBF", .code_points = U"", .error = EILSEQ},
      {.name = "overlong four", .text = "\xF0\x8F\xBF\xBF", .code_points = U"", .error = EILSEQ},
      {.name = "surrogate", .text = "\xED\xBF\xBF", .code_points = U"", .error = EILSEQ},
      {.name = "too large", .text = "\xF4\x90\x80\x80", .code_points = U"", .error = EILSEQ},
      {.name = "five-byte lead",
       .text = "\xF8\x88\x80\x80\x80",
       .code_points = U"",
       .error = EILSEQ},
      {.name = "bad continuation", .text = "\xC3\x28", .code_points = U"", .error = EILSEQ},
      {.name = "cut", .text = "\xF0\x9D\x94", .code_points = U"", .error = EILSEQ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::u32string> decoded = decode_utf8(c.text);
    // Compared for valid text too, where the error must be 0; the value is read only after ok().
    EXPECT_EQ(decoded.error(), c.error);
    if (decoded.ok()) {
      EXPECT_EQ(*decoded, c.code_points);
      EXPECT_EQ(encode_utf8(*decoded), c.text);
    }
  }
}

TEST(FatUtf, Utf16UsesSurrogatePairsAndReplacesLoneOnes) {
  EXPECT_EQ(encode_utf16(U"a\u00FC\U0001D518"), (std::u16string{u'a', 0x00FC, 0xD835, 0xDD18}));
  EXPECT_EQ(decode_utf16(std::u16string{u'a', 0xD835, 0xDD18}), U"a\U0001D518");
  // A lone surrogate can be a high one before an ordinary unit, a low one without a high one
  // before it, or a high one at the end; these three lines take one each.
  EXPECT_EQ(decode_utf16(std::u16string{0xD835, u'a'}), U"\uFFFDa");
  EXPECT_EQ(decode_utf16(std::u16string{u'a', 0xDD18}), U"a\uFFFD");
  EXPECT_EQ(decode_utf16(std::u16string{u'a', 0xD835}), U"a\uFFFD");
}

}  // namespace
}  // namespace velm::fat
