/*
 * Checks matches_pattern with a table of patterns, names and the expected answer, covering both
 * wildcards, empty names and characters that are not special.
 */
#include "names/pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm {
namespace {

TEST(Pattern, Matches) {
  struct Case {
    std::string pattern;
    std::string name;
    bool matches;
  };
  // "a*b" against "abxb" needs the backtrack: the star first takes nothing, the first 'b' leaves
  // "xb" over, and the star then grows to take "bx".
  const std::vector<Case> cases = {
      {"*.c", "main.c", true},
      {"*.c", "main.cpp", false},
      {"*.c", ".c", true},
      {"*", "", true},
      {"?", "", false},
      {"?", "a", true},
      {"m??n.c", "main.c", true},
      {"m??n.c", "man.c", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b*", "xxbxxaxx", false},
      {"a*b", "ab", true},
      {"a*b", "abxb", true},
      {"a*b", "abx", false},
      {"*.C", "main.c", false},  // letter case counts
      {"**", "anything", true},
      {"*x", "*ax", true},  // a star in the name is an ordinary character
      {"a*", "*", false},
      {"*", "*", true},
      {"[ab].c", "a.c", false},  // nothing else is special
      {"[ab].c", "[ab].c", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.name);
    EXPECT_EQ(matches_pattern(c.pattern, c.name), c.matches);
  }
}

}  // namespace
}  // namespace velm
