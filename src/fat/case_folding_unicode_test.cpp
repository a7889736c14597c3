// The committed case-folding table against Unicode's own file, which the
// system may have installed (package unicode-data).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fat/case_folding.h"

namespace velm::fat {
namespace {

constexpr const char* unicode_data = "/usr/share/unicode/CaseFolding.txt";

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
