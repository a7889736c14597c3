#include "command/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace velm {
namespace {

class CommandWordsTest : public ::testing::Test {
 protected:
  CommandWordsTest() {
    platform.add_file("/src/main.c", "m");
    platform.add_file("/src/util.c", "u");
    platform.add_file("/src/app.c", "a");
    platform.add_file("/src/notes.txt", "n");
    platform.add_file("/src/.hidden.c", "h");
    platform.add_file("/src/DESCRIPT.ION", "list");
    platform.add_file("/src/descript.ion", "list");
    platform.add_file("/src/dir.c/inner", "a directory whose name matches");
    platform.add_file("/home/user/local.c", "l");
    platform.add_file("/home/user/b.c", "b");
  }
  FakePlatform platform;
};

TEST_F(CommandWordsTest, Expansion) {
  struct Case {
    std::string name;
    std::vector<std::string> given;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"plain words stay", {"velm", "/src/main.c", "b:"}, {"/usr/bin/velm", "/src/main.c", "b:"}},
      {"pattern sorted with its directory part, hidden and directories skipped",
       {"velm", "/src/*.c", "a:"},
       {"/usr/bin/velm", "/src/app.c", "/src/main.c", "/src/util.c", "a:"}},
      {"description lists are not files to distribute",
       {"velm", "/src/*.ION", "/src/*.ion"},
       {"/usr/bin/velm", "/src/*.ION", "/src/*.ion"}},
      {"question mark", {"velm", "/src/????.c"}, {"/usr/bin/velm", "/src/main.c", "/src/util.c"}},
      {"working directory", {"velm", "*.c"}, {"/usr/bin/velm", "b.c", "local.c"}},
      {"relative directory part kept as given",
       {"velm", "../../src/a*"},
       {"/usr/bin/velm", "../../src/app.c"}},
      {"no match keeps the word",
       {"velm", "/src/*.h", "/nowhere/*.c"},
       {"/usr/bin/velm", "/src/*.h", "/nowhere/*.c"}},
      {"a hidden name only by pattern", {"velm", "/src/.*"}, {"/usr/bin/velm", "/src/.*"}},
      {"several patterns in order",
       {"velm", "/src/*.txt", "/src/m*"},
       {"/usr/bin/velm", "/src/notes.txt", "/src/main.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts_of(command_words(platform, platform, c.given)), c.words);
  }
}

TEST_F(CommandWordsTest, WordZero) {
  EXPECT_EQ(command_words(platform, platform, {"velm", "x"}).front().text, "/usr/bin/velm");
  platform.exe = "";  // the executable's path cannot be read
  EXPECT_EQ(texts_of(command_words(platform, platform, {"./velm", "x"})),
            (std::vector<std::string>{"./velm", "x"}));
  EXPECT_EQ(texts_of(command_words(platform, platform, {})), std::vector<std::string>{""});
}

// A name the listing gives no kind for (a link) is looked at: a link to a
// file is a file, a link to a directory is not.
TEST_F(CommandWordsTest, NamesOfUnknownKindAreLookedAt) {
  platform.add_file("/src/to_file.c", "the file a link leads to");
  platform.add_directory("/src/to_dir.c");
  platform.unknown_kinds = {"/src/to_file.c", "/src/to_dir.c"};
  EXPECT_EQ(texts_of(command_words(platform, platform, {"velm", "/src/to_*"})),
            (std::vector<std::string>{"/usr/bin/velm", "/src/to_file.c"}));
}

// Only the names a pattern expanded into are marked as such.
TEST_F(CommandWordsTest, ExpandedWordsAreMarked) {
  const std::vector<CommandWord> words =
      command_words(platform, platform, {"velm", "-log:x", "/src/m*", "/src/*.h", "a:"});
  ASSERT_EQ(words.size(), 5u);
  EXPECT_FALSE(words[1].expanded);
  EXPECT_TRUE(words[2].expanded);
  EXPECT_EQ(words[2].text, "/src/main.c");
  EXPECT_FALSE(words[3].expanded);  // matched nothing: the word as typed
  EXPECT_FALSE(words[4].expanded);
}

// The words of the options (a value after a blank too) are never patterns.
TEST_F(CommandWordsTest, OptionWordsAreNotExpanded) {
  EXPECT_EQ(texts_of(command_words(platform, platform, {"velm", "--label", "*.c", "*.c"},
                                   Matches::files, 3)),
            (std::vector<std::string>{"/usr/bin/velm", "--label", "*.c", "b.c", "local.c"}));
}

// A dash word that names a file is told apart from one that names none.
TEST_F(CommandWordsTest, DashWordsThatNameFiles) {
  platform.add_file("/home/user/-v", "a file of that name");
  const std::vector<CommandWord> words =
      command_words(platform, platform, {"velm", "-v", "-q", "b.c", "-", "/src/-*"});
  ASSERT_EQ(words.size(), 6u);
  EXPECT_TRUE(words[1].names_file);
  EXPECT_FALSE(words[2].names_file);
  EXPECT_FALSE(words[3].names_file);  // no dash: the flag does not matter
  EXPECT_FALSE(words[4].names_file);  // a dash alone is never an option
  EXPECT_FALSE(words[5].names_file);
}

}  // namespace
}  // namespace velm
