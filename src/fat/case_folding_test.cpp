#include "fat/case_folding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace velm::fat {
namespace {

constexpr const char* unicode_data = "/usr/share/unicode/CaseFolding.txt";

TEST(FatCaseFolding, SimpleFoldingOfSampleLetters) {
  struct Case {
    const char* name;
    char32_t c;
    char32_t folded;
  };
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
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<std::uint32_t>(fold_case(c.c)), static_cast<std::uint32_t>(c.folded));
  }
}

// The committed table against Unicode's own file, when it is installed: every
// mapping of status C and S, and no folding of any other code point.
TEST(FatCaseFolding, AgreesWithUnicodeData) {
  std::ifstream in(unicode_data);
  if (!in) {
    GTEST_SKIP() << unicode_data << " is not installed (unicode-data)";
  }
  std::map<char32_t, char32_t> simple;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string code, status, mapping;
    if (std::getline(fields, code, ';') && std::getline(fields, status, ';') &&
        std::getline(fields, mapping, ';') && (status == " C" || status == " S")) {
      simple[static_cast<char32_t>(std::stoul(code, nullptr, 16))] =
          static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
    }
  }
  ASSERT_GT(simple.size(), 1000u);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto it = simple.find(c);
    const char32_t expected = it == simple.end() ? c : it->second;
    ASSERT_EQ(static_cast<std::uint32_t>(fold_case(c)), static_cast<std::uint32_t>(expected))
        << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace velm::fat
