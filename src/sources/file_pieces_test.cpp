#include "sources/file_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_rows.h"

namespace velm {
namespace {

constexpr std::int64_t mb = 1'000'000;

// A file is cut only where its pieces' names meet no name of the set in its folder (as FAT
// compares names) and three digits number them; else it stays whole, named in a warning.
TEST(FilePieces, NamesThatMeetAndTooManyPieces) {
  struct Case {
    const char* name;
    std::vector<FileRow> rows;
    unsigned format_kb = 1440;
    std::size_t pieces;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {.name = "cut into three",
       .rows = {{"/src/BIG.BIN", 3 * mb, ""}},
       .pieces = 3,
       .warnings = {}},
      {.name = "a file of the set named like a piece",
       .rows = {{"/src/BIG.BIN", 3 * mb, ""}, {"/src/BIG.BIN.002", 100, ""}},
       .pieces = 0,
       .warnings = {"Warning: /src/BIG.BIN is not cut into pieces: /src/BIG.BIN.002 has the name "
                    "of one of them.\n"}},
      {.name = "as FAT compares names",
       .rows = {{"/src/big.bin.001", 100, ""}, {"/src/BIG.BIN", 3 * mb, ""}},
       .pieces = 0,
       .warnings = {"Warning: /src/BIG.BIN is not cut into pieces: /src/big.bin.001 has the name "
                    "of one of them.\n"}},
      {.name = "without -r every path word lands in the root",
       .rows = {{"/src/BIG.BIN", 3 * mb, ""}, {"/other/BIG.BIN.001", 100, ""}},
       .pieces = 0,
       .warnings = {"Warning: /src/BIG.BIN is not cut into pieces: /other/BIG.BIN.001 has the "
                    "name of one of them.\n"}},
      // A 160 KB disk's 313 clusters: 312 for a piece, one for the list that records it.
      {.name = "999 pieces",
       .rows = {{"/src/HUGE.BIN", 999 * 312 * 512, ""}},
       .format_kb = 160,
       .pieces = 999,
       .warnings = {}},
      {.name = "more than 999 pieces",
       .rows = {{"/src/HUGE.BIN", 999 * 312 * 512 + 1, ""}},
       .format_kb = 160,
       .pieces = 0,
       .warnings = {"Warning: /src/HUGE.BIN is not cut into pieces: it would need more than "
                    "999.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sources cut = cut_large_files(sources_of(c.rows), c.format_kb);
    EXPECT_EQ(cut.pieces.size(), c.pieces);
    std::vector<std::string> warnings;
    for (const SourceWarning& warning : cut.warnings) {
      warnings.push_back(warning_text(warning));
    }
    EXPECT_EQ(warnings, c.warnings);
    // A file not cut waits whole, and the file named like a piece is left as it is.
    EXPECT_EQ(cut.table.waiting,
              static_cast<std::int64_t>(c.rows.size() - 1 + c.pieces) + (c.pieces == 0 ? 1 : 0));
  }
}

}  // namespace
}  // namespace velm
