/*
 * Checks the aliases made for a table of names against fixed sets of taken ones, then lets one
 * name collect 120 aliases in a growing set. Both tests go through alias_text(), which plays the
 * directory: a name is taken when its text is in the set.
 */
#include "fat/short_alias.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velm::fat {
namespace {

std::string alias_text(std::string_view name, const std::set<std::string>& taken) {
  const std::optional<ShortName> alias =
      short_alias(name, [&](const std::string& text) { return taken.contains(text); });
  // '<' is no short-name character, so this text can't be mistaken for an alias.
  return alias ? short_name_text(*alias) : "<none>";
}

TEST(FatShortAlias, MadeAsWindowsMakesIt) {
  struct Case {
    const char* name;
    std::set<std::string> taken;
    const char* alias;
  };
  // In "archive.tar.gz" only the last dot splits, so the base is ARCHIVET after the cut to 8, and
  // ARCHIV beside "~1". The two bytes of the first letter in "über.txt" are one code point and
  // give a single '_'.
  const Case cases[] = {
      {.name = "A long file name.text", .taken = {}, .alias = "ALONGF~1.TEX"},
      {.name = "ReadMe.txt", .taken = {}, .alias = "README.TXT"},
      {.name = "ReadMe.txt", .taken = {"README.TXT"}, .alias = "README~1.TXT"},
      {.name = "archive.tar.gz", .taken = {}, .alias = "ARCHIV~1.GZ"},
      {.name = ".profile", .taken = {}, .alias = "PROFIL~1"},
      {.name = "a+b,c;d=e[f].txt", .taken = {}, .alias = "A_B_C_~1.TXT"},
      {.name = "über.txt", .taken = {}, .alias = "_BER~1.TXT"},
      {.name = "   spaced  out .c", .taken = {}, .alias = "SPACED~1.C"},
      {.name = "x.y.z", .taken = {}, .alias = "XY~1.Z"},
      {.name = "Makefile.am", .taken = {}, .alias = "MAKEFILE.AM"},
      {.name = "longname.html", .taken = {}, .alias = "LONGNA~1.HTM"},
      {.name = "longname.html",
       .taken = {"LONGNA~1.HTM", "LONGNA~2.HTM", "LONGNA~3.HTM", "LONGNA~4.HTM", "LONGNA~5.HTM",
                 "LONGNA~6.HTM", "LONGNA~7.HTM", "LONGNA~8.HTM", "LONGNA~9.HTM"},
       .alias = "LONGN~10.HTM"},
      {.name = "ab cd", .taken = {"ABCD~1"}, .alias = "ABCD~2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(alias_text(c.name, c.taken), c.alias);
  }
}

TEST(FatShortAlias, NumbersOnWithLongerTails) {
  std::set<std::string> taken;
  for (int i = 0; i < 120; ++i) {
    // Each alias joins the set before the next call, which pushes the number on by one: 9 tails of
    // one digit, 90 of two and 21 of three make 120. A repeated alias would leave the set smaller.
    taken.insert(alias_text("Quarterly report.doc", taken));
  }
  EXPECT_EQ(taken.size(), 120u);
  EXPECT_TRUE(taken.contains("QUARTE~1.DOC"));
  EXPECT_TRUE(taken.contains("QUARTE~9.DOC"));
  EXPECT_TRUE(taken.contains("QUART~10.DOC"));
  EXPECT_TRUE(taken.contains("QUART~99.DOC"));
  EXPECT_TRUE(taken.contains("QUAR~100.DOC"));
  EXPECT_TRUE(taken.contains("QUAR~120.DOC"));
}

}  // namespace
}  // namespace velm::fat
