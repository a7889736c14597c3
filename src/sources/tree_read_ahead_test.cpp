#include "sources/tree_read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/tree_walk.h"
#include "support/fake_platform.h"
#include "support/tree_lines.h"

namespace velm {
namespace {

// Folders below folders, lists in two spellings and through a link, links to a file, to a
// folder and to nothing, hidden names, a FIFO, entries whose kind the listing does not give, a
// folder that cannot be read and one whose listing fails.
void add_tree(FakePlatform& fake) {
  fake.add_file("/w/tree/DESCRIPT.ION", "a.txt first\nsrc sources\n");
  fake.add_file("/w/tree/a.txt", "aaaaa");
  fake.add_file("/w/tree/.hidden", "h");
  fake.add_file("/w/tree/.git/config", "c");
  fake.add_link("/w/tree/to_a", "a.txt");
  fake.add_link("/w/tree/to_src", "src");
  fake.add_link("/w/tree/nowhere", "missing");
  fake.add_fifo("/w/tree/fifo");
  fake.add_file("/w/tree/src/descript.ion", "main.c the program\n");
  fake.add_file("/w/tree/src/main.c", "int main;");
  fake.add_file("/w/tree/src/lib/util.c", "u");
  fake.add_file("/w/lists/docs", "guide.txt through a link\n");
  fake.add_file("/w/tree/docs/guide.txt", "g");
  fake.add_link("/w/tree/docs/DESCRIPT.ION", "/w/lists/docs");
  fake.add_file("/w/tree/unknown/x.txt", "x");
  fake.unknown_kinds = {"/w/tree/unknown", "/w/tree/unknown/x.txt"};
  fake.add_file("/w/tree/locked/y.txt", "y");
  fake.unreadable_directories.insert("/w/tree/locked");
  fake.add_file("/w/tree/failing/z.txt", "z");
  fake.failing_listings["/w/tree/failing"] = EIO;
  for (int i = 0; i < 30; ++i) {
    fake.add_file("/w/tree/many/f" + std::to_string(i) + "/n.txt", std::string(i, 'n'));
  }
  fake.cwd = "/w";
}

void expect_same(const SourceTree& walked, const SourceTree& read_ahead) {
  EXPECT_EQ(tree_lines(read_ahead), tree_lines(walked));
  EXPECT_EQ(tree_warning_lines(read_ahead), tree_warning_lines(walked));
  ASSERT_EQ(read_ahead.lists_read.size(), walked.lists_read.size());
  for (std::size_t i = 0; i < walked.lists_read.size(); ++i) {
    EXPECT_EQ(read_ahead.lists_read[i].inode, walked.lists_read[i].inode);
  }
  ASSERT_EQ(read_ahead.files.size(), walked.files.size());
  for (std::size_t i = 0; i < walked.files.size(); ++i) {
    EXPECT_EQ(read_ahead.files[i].inode, walked.files[i].inode);
    EXPECT_EQ(read_ahead.files[i].modified_ns, walked.files[i].modified_ns);
  }
}

const std::vector<std::vector<std::string>> word_cases = {
    {"tree"},
    {"tree/src", "tree/a.txt", "tree/docs", "tree/src/"},
    {"tree/many", "tree/src/lib"},
    {"tree/many/."},
};

// Read ahead whole before the walk begins: the walk finds what it finds without it, each file
// examined once, by the reading ahead.
TEST(TreeReadAhead, TheWalkFindsWhatItFindsAlone) {
  for (const std::vector<std::string>& words : word_cases) {
    SCOPED_TRACE(words.front());
    FakePlatform alone;
    add_tree(alone);
    const SourceTree walked = walk_source_tree(alone, words);
    FakePlatform fake;
    add_tree(fake);
    TreeReadAhead ahead(fake, words);
    ahead.read_ahead();
    const SourceTree read_ahead = walk_source_tree(ahead.files(), words);
    ahead.walk_done();
    expect_same(walked, read_ahead);
    for (const auto& [path, stats] : fake.entry_stats) {
      EXPECT_LE(stats, alone.entry_stats[path]) << path;
    }
  }
}

// As a run walks: the reading ahead on the second thread first, or the walk first and the
// reading ahead finding it done.
TEST(TreeReadAhead, EitherOrderOfTheTwoThreads) {
  for (const bool beside_first : {true, false}) {
    SCOPED_TRACE(beside_first);
    FakePlatform alone;
    add_tree(alone);
    const SourceTree walked = walk_source_tree(alone, {"tree"});
    FakePlatform fake;
    add_tree(fake);
    fake.beside_first = beside_first;
    expect_same(walked, walk_source_tree(fake, {"tree"}, &fake));
    EXPECT_EQ(fake.open_directories, 0);
  }
}

}  // namespace
}  // namespace velm
