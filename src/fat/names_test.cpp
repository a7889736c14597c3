#include "fat/names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fat/short_name.h"

namespace velm::fat {
namespace {

TEST(FatCheckName, SaysWhichNamesFatCanHold) {
  struct Case {
    const char* name;
    std::string text;
    int error;
  };
  const std::string longest(max_long_name_units, 'a');
  // U+1D518 takes two UTF-16 units.
  const std::string astral = "𝔘";
  const Case cases[] = {
      {.name = "8.3", .text = "README.TXT", .error = 0},
      {.name = "long with spaces", .text = "A long file name.text", .error = 0},
      {.name = "characters only long names hold", .text = "a+b,c;d=e[f].txt", .error = 0},
      {.name = "several dots", .text = "archive.tar.gz", .error = 0},
      {.name = "leading dot and space", .text = " .profile", .error = 0},
      {.name = "non-ASCII", .text = "über.txt", .error = 0},
      {.name = "255 units", .text = longest, .error = 0},
      {.name = "256 units", .text = longest + "a", .error = ENAMETOOLONG},
      {.name = "surrogate pair past 255",
       .text = longest.substr(1) + astral,
       .error = ENAMETOOLONG},
      {.name = "empty", .text = "", .error = EINVAL},
      {.name = "dot", .text = ".", .error = EINVAL},
      {.name = "dot dot", .text = "..", .error = EINVAL},
      {.name = "final dot", .text = "NAME.", .error = EINVAL},
      {.name = "final space", .text = "NAME ", .error = EINVAL},
      {.name = "quote", .text = "a\"b", .error = EINVAL},
      {.name = "star", .text = "a*b", .error = EINVAL},
      {.name = "slash", .text = "a/b", .error = EINVAL},
      {.name = "colon", .text = "a:b", .error = EINVAL},
      {.name = "less", .text = "a<b", .error = EINVAL},
      {.name = "greater", .text = "a>b", .error = EINVAL},
      {.name = "question mark", .text = "a?b", .error = EINVAL},
      {.name = "backslash", .text = "a\\b", .error = EINVAL},
      {.name = "bar", .text = "a|b", .error = EINVAL},
      {.name = "tab", .text = "a\tb", .error = EINVAL},
      {.name = "zero byte", .text = std::string("a\0b", 3), .error = EINVAL},
      {.name = "delete",
       .text = "a"
               "b",
       .error = EINVAL},
      {.name = "lone continuation byte", .text = "a\x80", .error = EILSEQ},
      {.name = "Latin-1 byte",
       .text = "\xFC"
               "ber",
       .error = EILSEQ},
      {.name = "cut sequence", .text = "a\xE6\x97", .error = EILSEQ},
      {.name = "overlong slash", .text = "a\xC0\xAF", .error = EILSEQ},
      {.name = "encoded surrogate", .text = "a\xED\xA0\x80", .error = EILSEQ},
      {.name = "past U+10FFFF", .text = "a\xF4\x90\x80\x80", .error = EILSEQ},
      {.name = "device", .text = "CON", .error = EINVAL},
      {.name = "device in small letters", .text = "prn", .error = EINVAL},
      {.name = "device in mixed case", .text = "Aux", .error = EINVAL},
      {.name = "device with an extension", .text = "NUL.TXT", .error = EINVAL},
      {.name = "device with two extensions", .text = "con.tar.gz", .error = EINVAL},
      {.name = "device, spaces before the dot", .text = "CON  .txt", .error = EINVAL},
      {.name = "numbered device", .text = "COM1", .error = EINVAL},
      {.name = "last numbered device", .text = "lpt9.doc", .error = EINVAL},
      {.name = "port 0 is no device", .text = "COM0", .error = 0},
      {.name = "port 10 is no device", .text = "LPT10", .error = 0},
      {.name = "longer than a device", .text = "CONSOLE", .error = 0},
      {.name = "device inside a name", .text = "my con.txt", .error = 0},
      {.name = "device after a dot", .text = "readme.con", .error = 0},
      {.name = "device after a space", .text = " CON", .error = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_name(c.text).error(), c.error);
  }
}

TEST(SameFatName, FoldsLetterCaseAsFatDoes) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {.a = "README.TXT", .b = "readme.txt", .same = true},
      {.a = "ReadMe.Txt", .b = "README.TXT", .same = true},
      {.a = "über.txt", .b = "ÜBER.TXT", .same = true},
      {.a = "ΣΣ", .b = "σς", .same = true},
      {.a = "Ж.txt", .b = "ж.TXT", .same = true},
      {.a = "ẞ", .b = "ß", .same = true},    // status S
      {.a = "ß", .b = "ss", .same = false},  // full folding only
      {.a = "İ", .b = "i", .same = false},   // folds in full or T only
      {.a = "𐐀", .b = "𐐨", .same = true},    // past the BMP
      {.a = "A.TXT", .b = "B.TXT", .same = false},
      {.a = "ABC", .b = "ABC ", .same = false},
      {.a = "\xFC", .b = "\xFC", .same = true},  // not UTF-8: bytes
      {.a = "\xFC", .b = "\xDC", .same = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(same_fat_name(c.a, c.b), c.same);
    EXPECT_EQ(same_fat_name(c.b, c.a), c.same);
  }
}

TEST(FatShortForm, OneEntryHoldsValidNamesWithoutSmallLetters) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: needs long-name entries
  };
  const Case cases[] = {
      {.name = "README.TXT", .stored = "README  TXT"},
      {.name = "MAKEFILE", .stored = "MAKEFILE   "},
      {.name = "1234.C", .stored = "1234    C  "},
      {.name = "2024", .stored = "2024       "},
      {.name = "!#$%&'()", .stored = "!#$%&'()   "},
      {.name = "-@^_`{}~.X", .stored = "-@^_`{}~X  "},
      // Small letters, in one part or both: a long name keeps them.
      {.name = "readme.txt", .stored = nullptr},
      {.name = "readme.TXT", .stored = nullptr},
      {.name = "README.txt", .stored = nullptr},
      {.name = "makefile", .stored = nullptr},
      {.name = "1234.c", .stored = nullptr},
      {.name = "ReadMe.txt", .stored = nullptr},
      {.name = "README.Txt", .stored = nullptr},
      {.name = "ABCDEFGHI", .stored = nullptr},
      {.name = "A.TEXT", .stored = nullptr},
      {.name = "A.B.C", .stored = nullptr},
      {.name = ".PROFILE", .stored = nullptr},
      {.name = "MY FILE", .stored = nullptr},
      {.name = "A+B", .stored = nullptr},
      {.name = "A[1]", .stored = nullptr},
      {.name = "ÜBER", .stored = nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ShortForm> form = short_form(c.name);
    ASSERT_EQ(form.has_value(), c.stored != nullptr);
    if (form) {
      EXPECT_EQ(std::string(form->name.begin(), form->name.end()), c.stored);
    }
  }
}

TEST(FatShortNameText, IsWhatLookupsCompareWith) {
  const auto text = [](const char* stored) {
    ShortName name;
    std::copy_n(stored, name.size(), name.begin());
    return short_name_text(name);
  };
  EXPECT_EQ(text("README  TXT"), "README.TXT");
  EXPECT_EQ(text("MAKEFILE   "), "MAKEFILE");
  EXPECT_EQ(text("A       B  "), "A.B");
  EXPECT_EQ(text(""
                 "ABC    TXT"),
            "\xE5"
            "ABC.TXT");  // 0x05 stands for a first 0xE5
}

}  // namespace
}  // namespace velm::fat
