/*
 * Checks single code points against hand-picked foldings, covering the ASCII branch, the table
 * lookup and code points that must come back unchanged.
 */
#include "fat/case_folding.h"

#include <gtest/gtest.h>

namespace velm::fat {
namespace {

TEST(FatCaseFolding, SimpleFoldingOfSampleLetters) {
  struct Case {
    const char* name;
    char32_t c;
    char32_t folded;
  };
  // Simple folding leaves out status F and T, so 0xDF and 0x130 map to themselves, while 0x1E9E
  // folds to 0xDF by status S. The Kelvin sign shows that input past ASCII can fold into ASCII.
  const Case cases[] = {
      {.name = "ASCII capital", .c = U'Q', .folded = U'q'},
      {.name = "ASCII small", .c = U'q', .folded = U'q'},
      {.name = "digit", .c = U'7', .folded = U'7'},
      {.name = "Latin-1 capital", .c = U'\u00DC', .folded = U'\u00FC'},
      {.name = "micro sign", .c = U'\u00B5', .folded = U'\u03BC'},
      {.name = "Latin Extended-A pair", .c = U'\u0100', .folded = U'\u0101'},
      {.name = "small of a pair", .c = U'\u0101', .folded = U'\u0101'},
      {.name = "final sigma", .c = U'\u03C2', .folded = U'\u03C3'},
      {.name = "capital sharp s, status S", .c = U'\u1E9E', .folded = U'\u00DF'},
      {.name = "sharp s, status F only", .c = U'\u00DF', .folded = U'\u00DF'},
      {.name = "dotted capital I, status F and T only", .c = U'\u0130', .folded = U'\u0130'},
      {.name = "Kelvin sign", .c = U'\u212A', .folded = U'k'},
      {.name = "Cyrillic", .c = U'\u0416', .folded = U'\u0436'},
      {.name = "Deseret, past the BMP", .c = U'\U00010400', .folded = U'\U00010428'},
      {.name = "CJK", .c = U'\u65E5', .folded = U'\u65E5'},
      {.name = "last code point", .c = U'\U0010FFFF', .folded = U'\U0010FFFF'},
  };
  for (const Case& c : cases) {
    // Tells which row failed, as the loop goes on after a failed EXPECT_EQ.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<std::uint32_t>(fold_case(c.c)), static_cast<std::uint32_t>(c.folded));
  }
}

}  // namespace
}  // namespace velm::fat
