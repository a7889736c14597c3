#include "descriptions/list_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velm {
namespace {

using namespace std::string_literals;
using Entries = std::map<std::string, std::string>;

// The list fed in pieces of every size gives the same entries.
Entries scan(const std::string& list, const std::vector<std::string>& names, std::size_t piece) {
  // The scanner is told the length of the longest wanted name: "MY FILE.TXT" and "X" give 11.
  std::size_t longest = 0;
  for (const std::string& name : names) {
    longest = std::max(longest, name.size());
  }
  Entries entries;
  ListScanner scanner(
      longest,
      [&](const std::string& name) {
        // A name that already has an entry is no longer wanted.
        return std::find(names.begin(), names.end(), name) != names.end() &&
               entries.count(name) == 0;
      },
      [&](std::string name, std::string entry) { entries.emplace(name, entry); });
  for (std::size_t at = 0; at < list.size(); at += piece) {
    // A false from feed() means that no more text is to be fed; finish() still runs after it.
    if (!scanner.feed(std::string_view(list).substr(at, piece))) {
      break;
    }
  }
  // A last line without a line end, such as "A.C one", can only be known to be complete here.
  scanner.finish();
  return entries;
}

TEST(ListScanner, TextOfTheList) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> wanted;
    Entries entries;
  };
  const std::vector<Case> cases = {
      {.name = "carriage returns dropped",
       .list = "A.C first\r\nB.C second\r\n",
       .wanted = {"A.C", "B.C"},
       .entries = {{"A.C", "A.C first"}, {"B.C", "B.C second"}}},
      {.name = "a lone carriage return dropped",
       .list = "A.C a\rb\n",
       .wanted = {"A.C"},
       .entries = {{"A.C", "A.C ab"}}},
      {.name = "0x1A ends the list",
       .list = "A.C one\r\n\x1a"
               "B.C hidden\r\n",
       .wanted = {"A.C", "B.C"},
       .entries = {{"A.C", "A.C one"}}},
      {.name = "0x1A ends a line too",
       .list = "A.C one\x1a two\n",
       .wanted = {"A.C"},
       .entries = {{"A.C", "A.C one"}}},
      {.name = "no final line end",
       .list = "A.C one",
       .wanted = {"A.C"},
       .entries = {{"A.C", "A.C one"}}},
      {.name = "empty", .list = "", .wanted = {"A.C"}, .entries = {}},
      {.name = "bytes past ASCII kept",
       .list = "A.C \xff\xfe x\n",
       .wanted = {"A.C"},
       .entries = {{"A.C", "A.C \xff\xfe x"}}},
      {.name = "only wanted names are kept",
       .list = "A.C a\nB.C b\nC.C c\n",
       .wanted = {"B.C"},
       .entries = {{"B.C", "B.C b"}}},
      {.name = "a long line of another file is skipped",
       .list = std::string(100000, 'x') + " y\nA.C a\n",
       .wanted = {"A.C"},
       .entries = {{"A.C", "A.C a"}}},
      {.name = "a long name that begins like a wanted one",
       .list = "A.CC x\nA.C a\n",
       .wanted = {"A.C"},
       .entries = {{"A.C", "A.C a"}}},
      {.name = "a byte-order mark before the first name",
       .list = "\xEF\xBB\xBF"
               "A.C first\r\nB.C second\r\n",
       .wanted = {"A.C", "B.C"},
       .entries = {{"A.C", "A.C first"}, {"B.C", "B.C second"}}},
      {.name = "a byte-order mark before a quoted name",
       .list = "\xEF\xBB\xBF\"MY FILE.TXT\" notes\n",
       .wanted = {"MY FILE.TXT"},
       .entries = {{"MY FILE.TXT", "\"MY FILE.TXT\" notes"}}},
      {.name = "the start of a mark only is the name's",
       .list = "\xEF\xBB"
               "A.C x\nA.C a\n",
       .wanted = {"\xEF\xBB"
                  "A.C",
                  "A.C"},
       .entries = {{"\xEF\xBB"
                    "A.C",
                    "\xEF\xBB"
                    "A.C x"},
                   {"A.C", "A.C a"}}},
      {.name = "a list of a mark alone", .list = "\xEF\xBB\xBF", .wanted = {"A.C"}, .entries = {}},
      {.name = "a mark on a later line is a name's",
       .list = "A.C a\n\xEF\xBB\xBF"
               "B.C b\n",
       .wanted = {"B.C"},
       .entries = {}},
      {.name = "quoted names, a zero byte ending the text",
       .list = "\"MY FILE.TXT\" notes\0hidden\n\"X\0Y\" z\n"s,
       .wanted = {"MY FILE.TXT", "X"},
       .entries = {{"MY FILE.TXT", "\"MY FILE.TXT\" notes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, c.list.size() + 1}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(scan(c.list, c.wanted, piece), c.entries);
    }
  }
}

}  // namespace
}  // namespace velm
