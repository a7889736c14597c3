#include "sources/unused_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sources/tree_walk.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

// Why a word yields nothing, in a run without -r and with it.
TEST(UnusedWords, Reasons) {
  FakePlatform fake;
  fake.add_file("/src/a.txt", "a");
  fake.add_file("/src/.profile", "p");
  fake.add_file("/src/DESCRIPT.ION", "a.txt the a\r\n");
  fake.add_file("/src/sub/descript.ion", "");
  fake.add_directory("/src/tree");
  fake.add_directory("/src/.git");
  fake.add_directory("/src/Descript.Ion");
  fake.add_fifo("/src/pipe");
  fake.block_devices["/dev/sdz"] = 42;
  fake.links["/src/to-a"] = "/src/a.txt";
  fake.links["/src/dangling"] = "/src/nothing";
  struct Case {
    const char* word;
    std::optional<UnusedReason> flat;
    std::optional<UnusedReason> recursive;
  };
  const std::vector<Case> cases = {
      {"/src/a.txt", std::nullopt, std::nullopt},
      {"/src/to-a", std::nullopt, std::nullopt},
      {"/src/missing.txt", UnusedReason::not_found, UnusedReason::not_found},
      {"", UnusedReason::not_found, UnusedReason::not_found},
      {"/src/dangling", UnusedReason::not_found, UnusedReason::not_found},
      {"/src/a.txt/x", UnusedReason::not_found, UnusedReason::not_found},
      {"/src/.profile", UnusedReason::hidden, UnusedReason::hidden},
      {"/src/DESCRIPT.ION", UnusedReason::description_list, UnusedReason::description_list},
      {"/src/sub/descript.ion", UnusedReason::description_list, UnusedReason::description_list},
      {"/src/pipe", UnusedReason::not_regular, UnusedReason::not_regular},
      {"/dev/sdz", UnusedReason::not_regular, UnusedReason::not_regular},
      {"/src/tree", UnusedReason::directory, std::nullopt},
      {"/src/tree/", UnusedReason::directory, std::nullopt},
      {"/src/.git", UnusedReason::directory, UnusedReason::hidden},
      {"/src/.git/", UnusedReason::directory, UnusedReason::hidden},
      {"/src/.git/.", UnusedReason::directory, std::nullopt},  // its contents, without a name
      {"/src/Descript.Ion", UnusedReason::directory, UnusedReason::description_list},
      {"/src", UnusedReason::directory, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(unused_reason(fake, c.word, false), c.flat);
    EXPECT_EQ(unused_reason(fake, c.word, true), c.recursive);
  }
}

// A word for a folder without a name of its own yields nothing when the
// walk finds nothing to copy in it; a named folder is copied even empty.
TEST(UnusedWords, FoldersWithoutANameThatHoldNothing) {
  FakePlatform fake;
  fake.add_file("/empty/.hidden", "h");
  fake.add_file("/empty/DESCRIPT.ION", "");
  fake.add_directory("/bare");
  fake.add_file("/full/a.txt", "a");
  fake.add_directory("/holds-a-folder/sub");
  const SourceTree tree = walk_source_tree(
      fake, {"/empty/.", "/bare", "/bare/.", "/full/.", "/holds-a-folder/.", "/empty/"});
  const std::vector<UnusedWord> words = words_holding_nothing(tree);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].word, "/empty/.");
  EXPECT_EQ(words[1].word, "/bare/.");
  EXPECT_EQ(warning_text(words[0]), "Warning: /empty/. holds nothing to copy.\n");
}

TEST(UnusedWords, WarningTexts) {
  struct Case {
    UnusedReason reason;
    const char* text;
  };
  const std::vector<Case> cases = {
      {UnusedReason::not_found, "Warning: src/x not found.\n"},
      {UnusedReason::directory, "Warning: src/x is a directory: not copied without -r.\n"},
      {UnusedReason::hidden, "Warning: src/x is hidden: not copied.\n"},
      {UnusedReason::description_list,
       "Warning: src/x is a description list: its lines go with their files.\n"},
      {UnusedReason::not_regular, "Warning: src/x is not a regular file: not copied.\n"},
      {UnusedReason::holds_nothing, "Warning: src/x holds nothing to copy.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(warning_text({"src/x", c.reason}), c.text);
  }
  // A name the terminal could act on is shown harmless.
  EXPECT_EQ(warning_text({"gone\x1b[2J.c", UnusedReason::not_found}),
            "Warning: gone?[2J.c not found.\n");
}

}  // namespace
}  // namespace velm
