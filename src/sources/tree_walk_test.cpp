#include "sources/tree_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_platform.h"
#include "support/tree_lines.h"

namespace velm {
namespace {

using Lines = std::vector<std::string>;

// A project with description lists in two folders, a hidden folder and
// file, links to a file, to a folder and to nothing, a FIFO and an empty
// folder; the working directory holds it, a loose file and a link to it.
void add_project(FakePlatform& fake) {
  fake.add_file("/home/user/DESCRIPT.ION", "tree the tree\nloose.txt a loose file\n");
  fake.add_file("/home/user/loose.txt", "loose");
  fake.add_link("/home/user/to_tree", "tree");
  fake.add_file("/home/user/tree/DESCRIPT.ION",
                "a.txt first file\nsrc sources\nempty nothing here\nlink_dir a link\n");
  fake.add_file("/home/user/tree/a.txt", "aaaaa");
  fake.add_file("/home/user/tree/b.txt", "bb");
  fake.add_file("/home/user/tree/.hidden", "hidden");
  fake.add_file("/home/user/tree/.git/config", "config");
  fake.add_directory("/home/user/tree/empty");
  fake.add_link("/home/user/tree/link_file", "a.txt");
  fake.add_link("/home/user/tree/link_dir", "src");
  fake.add_link("/home/user/tree/dangling", "nowhere");
  fake.add_fifo("/home/user/tree/fifo");
  fake.add_file("/home/user/tree/src/descript.ion", "main.c the program\nlib a library\n");
  fake.add_file("/home/user/tree/src/main.c", "int main;");
  fake.add_file("/home/user/tree/src/lib/util.c", "util");
}

const std::string dangling_warning =
    "Warning: tree/dangling is a link that leads to no file: not copied.\n";
const std::string link_warning = "Warning: tree/link_dir is a link to a directory: not followed.\n";

struct WalkCase {
  const char* name = "";
  std::function<void(FakePlatform&)> change = [](FakePlatform&) {};  // after add_project
  std::vector<std::string> words = {};
  Lines lines = {};
  Lines warnings = {};
};

// Each case's walk of the project: its rows and its warnings; what the walk leaves out, links
// to folders apart, fails the run.
void expect_walks(const std::vector<WalkCase>& cases) {
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    add_project(fake);
    c.change(fake);
    const SourceTree tree = walk_source_tree(fake, c.words);
    EXPECT_EQ(tree_lines(tree), c.lines);
    EXPECT_EQ(tree_warning_lines(tree), c.warnings);
    const bool left_out = std::any_of(c.warnings.begin(), c.warnings.end(), [](const auto& line) {
      return line.find("not followed") == std::string::npos;
    });
    EXPECT_EQ(tree.read_failed(), left_out);
  }
}

TEST(TreeWalk, WhatThePathWordsTake) {
  const Lines project_lines = {
      "dir tree <- tree: tree the tree",
      "file tree/a.txt <- tree/a.txt 5: a.txt first file",
      "file tree/b.txt <- tree/b.txt 2",
      "file tree/link_file <- tree/link_file 5",
      "dir tree/empty <- tree/empty: empty nothing here empty",
      "dir tree/src <- tree/src: src sources",
      "file tree/src/main.c <- tree/src/main.c 9: main.c the program",
      "dir tree/src/lib <- tree/src/lib: lib a library",
      "file tree/src/lib/util.c <- tree/src/lib/util.c 4",
  };
  const std::vector<WalkCase> cases = {
      {.name = "a folder",
       .words = {"tree"},
       .lines = project_lines,
       .warnings = {dangling_warning, link_warning}},
      {.name = "a '/' at the end changes nothing",
       .words = {"tree//"},
       .lines = {"dir tree <- tree//: tree the tree",
                 "file tree/a.txt <- tree//a.txt 5: a.txt first file",
                 "file tree/b.txt <- tree//b.txt 2", "file tree/link_file <- tree//link_file 5",
                 "dir tree/empty <- tree//empty: empty nothing here empty",
                 "dir tree/src <- tree//src: src sources",
                 "file tree/src/main.c <- tree//src/main.c 9: main.c the program",
                 "dir tree/src/lib <- tree//src/lib: lib a library",
                 "file tree/src/lib/util.c <- tree//src/lib/util.c 4"},
       .warnings = {"Warning: tree//dangling is a link that leads to no file: not copied.\n",
                    "Warning: tree//link_dir is a link to a directory: not followed.\n"}},
      {.name = "a word ending in /. has no name",
       .words = {"tree/src/."},
       .lines = {"dir (root) <- tree/src/.",
                 "file main.c <- tree/src/./main.c 9: main.c the program",
                 "dir lib <- tree/src/./lib: lib a library",
                 "file lib/util.c <- tree/src/./lib/util.c 4"}},
      {.name = "nor has '.'",
       .change = [](FakePlatform& fake) { fake.cwd = "/home/user/tree/src"; },
       .words = {"."},
       .lines = {"dir (root) <- .", "file main.c <- ./main.c 9: main.c the program",
                 "dir lib <- ./lib: lib a library", "file lib/util.c <- ./lib/util.c 4"}},
      {.name = "nor '..', nor a word ending in /..",
       .change = [](FakePlatform& fake) { fake.cwd = "/home/user/tree/src/lib"; },
       .words = {"..", "../lib/.."},
       .lines = {"dir (root) <- ..", "file main.c <- ../main.c 9: main.c the program",
                 "dir lib <- ../lib: lib a library", "file lib/util.c <- ../lib/util.c 4",
                 "dir (root) <- ../lib/..", "file main.c <- ../lib/../main.c 9: main.c the program",
                 "dir lib <- ../lib/../lib: lib a library",
                 "file lib/util.c <- ../lib/../lib/util.c 4"}},
      {.name = "nor '/'",
       .change =
           [](FakePlatform& fake) {
             fake = FakePlatform();
             fake.cwd = "/x";
             fake.add_file("/x/y.txt", "y");
             fake.add_directory("/z");
           },
       .words = {"/"},
       .lines = {"dir (root) <- /", "dir x <- /x", "file x/y.txt <- /x/y.txt 1",
                 "dir z <- /z empty"}},
      {.name = "a link named as a word is followed",
       .words = {"to_tree/"},
       .lines = {"dir to_tree <- to_tree/",
                 "file to_tree/a.txt <- to_tree/a.txt 5: a.txt first file",
                 "file to_tree/b.txt <- to_tree/b.txt 2",
                 "file to_tree/link_file <- to_tree/link_file 5",
                 "dir to_tree/empty <- to_tree/empty: empty nothing here empty",
                 "dir to_tree/src <- to_tree/src: src sources",
                 "file to_tree/src/main.c <- to_tree/src/main.c 9: main.c the program",
                 "dir to_tree/src/lib <- to_tree/src/lib: lib a library",
                 "file to_tree/src/lib/util.c <- to_tree/src/lib/util.c 4"},
       .warnings = {"Warning: to_tree/dangling is a link that leads to no file: not copied.\n",
                    "Warning: to_tree/link_dir is a link to a directory: not followed.\n"}},
      {.name = "files named directly go into the root in the order of the words",
       .words = {"tree/src/lib", "loose.txt", "tree/a.txt", "loose.txt", "tree/link_file"},
       .lines = {"file loose.txt <- loose.txt 5: loose.txt a loose file",
                 "file a.txt <- tree/a.txt 5: a.txt first file",
                 "file loose.txt <- loose.txt 5: loose.txt a loose file",
                 "file link_file <- tree/link_file 5", "dir lib <- tree/src/lib: lib a library",
                 "file lib/util.c <- tree/src/lib/util.c 4"}},
      {.name = "a folder named twice is taken twice",
       .words = {"tree/empty", "tree/empty/"},
       .lines = {"dir empty <- tree/empty: empty nothing here empty",
                 "dir empty <- tree/empty/: empty nothing here empty"}},
      {.name = "what is never distributed, and what names nothing",
       .words = {"tree/DESCRIPT.ION", "tree/.hidden", "tree/.git", "tree/.git/", "tree/fifo",
                 "tree/dangling", "tree/missing", "tree/link_dir/missing", ""},
       .lines = {}},
      {.name = "the contents of a hidden folder, named without its name",
       .words = {"tree/.git/."},
       .lines = {"dir (root) <- tree/.git/.", "file config <- tree/.git/./config 6"}},
      {.name = "entries whose kind the listing does not give",
       .change =
           [](FakePlatform& fake) {
             fake.unknown_kinds = {"/home/user/tree/src/main.c", "/home/user/tree/src/lib",
                                   "/home/user/tree/src/descript.ion"};
           },
       .words = {"tree/src"},
       .lines = {"dir src <- tree/src: src sources",
                 "file src/main.c <- tree/src/main.c 9: main.c the program",
                 "dir src/lib <- tree/src/lib: lib a library",
                 "file src/lib/util.c <- tree/src/lib/util.c 4"}},
  };
  expect_walks(cases);
}

TEST(TreeWalk, DirectoriesThatCannotBeRead) {
  const std::vector<WalkCase> cases = {
      {.name = "a folder below",
       .change =
           [](FakePlatform& fake) { fake.unreadable_directories.insert("/home/user/tree/src"); },
       .words = {"tree", "tree/src"},
       .lines = {"dir tree <- tree: tree the tree",
                 "file tree/a.txt <- tree/a.txt 5: a.txt first file",
                 "file tree/b.txt <- tree/b.txt 2", "file tree/link_file <- tree/link_file 5",
                 "dir tree/empty <- tree/empty: empty nothing here empty"},
       .warnings = {dangling_warning, link_warning,
                    "Warning: Cannot read directory tree/src. Error:13\n"}},
      {.name = "a folder whose entries cannot be examined",
       .change =
           [](FakePlatform& fake) { fake.unsearchable_directories.insert("/home/user/tree/src"); },
       .words = {"tree/src"},
       .lines = {"dir src <- tree/src: src sources empty"},
       .warnings = {"Warning: Cannot read directory tree/src. Error:13\n",
                    "Warning: Cannot read directory tree/src/lib. Error:13\n"}},
      {.name = "a listing that fails keeps what it listed",
       .change = [](FakePlatform& fake) { fake.failing_listings["/home/user/tree/src"] = EIO; },
       .words = {"tree/src"},
       .lines = {"dir src <- tree/src: src sources",
                 "file src/main.c <- tree/src/main.c 9: main.c the program",
                 "dir src/lib <- tree/src/lib: lib a library",
                 "file src/lib/util.c <- tree/src/lib/util.c 4"},
       .warnings = {"Warning: Cannot read directory tree/src. Error:5\n"}},
  };
  expect_walks(cases);
}

// What a tree holds that velm leaves out is named once with its reason, and
// the walk fails: a folder named like a description list (with what it
// holds), a link to itself, a folder gone by the time it is opened.
TEST(TreeWalk, WhatTheTreeLeavesOutIsNamed) {
  const Lines lines = {"dir src <- tree/src: src sources",
                       "file src/main.c <- tree/src/main.c 9: main.c the program",
                       "dir src/lib <- tree/src/lib: lib a library",
                       "file src/lib/util.c <- tree/src/lib/util.c 4"};
  const std::vector<WalkCase> cases = {
      {.name = "a folder named like a list",
       .change =
           [](FakePlatform& fake) {
             fake.add_file("/home/user/tree/src/Descript.Ion/inside.txt", "in");
           },
       .words = {"tree/src"},
       .lines = lines,
       .warnings = {"Warning: tree/src/Descript.Ion is a folder named like a description list: "
                    "not copied.\n"}},
      {.name = "a link to itself",
       .change = [](FakePlatform& fake) { fake.add_link("/home/user/tree/src/self", "self"); },
       .words = {"tree/src"},
       .lines = lines,
       .warnings = {"Warning: tree/src/self is a link that leads to no file: not copied.\n"}},
      {.name = "a folder gone when it is opened",
       .change =
           [](FakePlatform& fake) {
             fake.add_file("/home/user/tree/src/gone/g.txt", "g");
             fake.vanishing_directories.insert("/home/user/tree/src/gone");
           },
       .words = {"tree/src"},
       .lines = lines,
       .warnings = {"Warning: Cannot read directory tree/src/gone. Error:2\n"}},
  };
  expect_walks(cases);
}

// Each directory is read once and each file examined once, with no more
// directories open than the tree is deep.
TEST(TreeWalk, ReadsEachDirectoryOnceAndHoldsOneOpenPerLevel) {
  FakePlatform fake;
  add_project(fake);
  for (int i = 0; i < 3; ++i) {
    const std::string deep = "/home/user/tree/d" + std::to_string(i) + "/e/f";
    fake.add_file(deep + "/g.txt", "g");
    fake.add_directory(deep + "/h");
  }
  const SourceTree tree = walk_source_tree(fake, {"tree"});
  EXPECT_EQ(tree.folders.size(), 1u + 4u + 3u * 4u);
  for (const auto& [directory, opens] : fake.directory_opens) {
    EXPECT_EQ(opens, 1) << directory;
  }
  EXPECT_EQ(fake.directory_opens.size(), tree.folders.size() - 1);
  for (const auto& [path, stats] : fake.entry_stats) {
    EXPECT_EQ(stats, 1) << path;
  }
  EXPECT_EQ(fake.most_open_directories, 5);  // tree/dN/e/f/h
  EXPECT_EQ(fake.open_directories, 0);
  EXPECT_EQ(tree.lists_read.size(), 3u);  // the word's own, the tree's and src's
}

// The files and folders that words name in one directory get their entries
// from one reading of its list.
TEST(TreeWalk, WordsOfOneDirectoryShareItsList) {
  FakePlatform fake;
  add_project(fake);
  const SourceTree tree = walk_source_tree(fake, {"tree/a.txt", "tree/src", "tree/b.txt"});
  EXPECT_EQ(tree_lines(tree),
            (Lines{"file a.txt <- tree/a.txt 5: a.txt first file", "file b.txt <- tree/b.txt 2",
                   "dir src <- tree/src: src sources",
                   "file src/main.c <- tree/src/main.c 9: main.c the program",
                   "dir src/lib <- tree/src/lib: lib a library",
                   "file src/lib/util.c <- tree/src/lib/util.c 4"}));
  ASSERT_EQ(tree.lists_read.size(), 2u);
  EXPECT_EQ(tree.lists_read[0].inode, fake.stat_path("tree/DESCRIPT.ION").inode);
  EXPECT_EQ(tree.lists_read[1].inode, fake.stat_path("tree/src/descript.ion").inode);
}

TEST(TreeWalk, TheSpellingOfTheListThatIsRead) {
  using Paths = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name = "";
    Paths files{};      // path, contents
    Paths links{};      // path, target
    std::string entry;  // of a.txt
  };
  const std::vector<Case> cases = {
      {.name = "the least spelling",
       .files = {{"/t/descript.ion", "a.txt lower\n"}, {"/t/Descript.Ion", "a.txt mixed\n"}},
       .entry = "a.txt mixed"},
      {.name = "a folder of that name is no list",
       .files = {{"/t/DESCRIPT.ION/x", "a.txt in a folder\n"},
                 {"/t/descript.ion", "a.txt the list\n"}},
       .entry = "a.txt the list"},
      {.name = "a link to a list",
       .files = {{"/lists/t", "a.txt through a link\n"}},
       .links = {{"/t/DESCRIPT.ION", "/lists/t"}},
       .entry = "a.txt through a link"},
      {.name = "a link that leads nowhere",
       .files = {{"/t/descript.ion", "a.txt the other\n"}},
       .links = {{"/t/DESCRIPT.ION", "/lists/none"}},
       .entry = "a.txt the other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/t/a.txt", "a");
    for (const auto& [path, contents] : c.files) {
      fake.add_file(path, contents);
    }
    for (const auto& [path, target] : c.links) {
      fake.add_link(path, target);
    }
    const SourceTree tree = walk_source_tree(fake, {"/t"});
    ASSERT_EQ(tree.files.size(), 1u);
    EXPECT_EQ(tree.description_text(tree.files[0].description), c.entry);
    EXPECT_EQ(tree.folders.size(), 2u);  // a folder named like the list is never taken
  }
}

TEST(TreeWalk, TimesAndIdentities) {
  FakePlatform fake;
  add_project(fake);
  constexpr std::int64_t second = 1'000'000'000;  // the model keeps nanoseconds
  fake.modified_times["/home/user/tree"] = 100 * second;
  fake.modified_times["/home/user/tree/src"] = 200 * second;
  fake.modified_times["/home/user/tree/a.txt"] = 300 * second;
  const SourceTree tree = walk_source_tree(fake, {"tree"});
  ASSERT_EQ(tree.folders.size(), 5u);
  EXPECT_EQ(tree.folders[1].modified, 100);
  EXPECT_EQ(tree.folders[3].modified, 200);
  ASSERT_EQ(tree.files.size(), 5u);
  EXPECT_EQ(tree.file_disk_name(0), "a.txt");
  EXPECT_EQ(tree.files[0].modified_ns, 300 * second);
  // The link to a.txt is the same file.
  EXPECT_EQ(tree.file_disk_name(2), "link_file");
  EXPECT_EQ(tree.files[2].modified_ns, 300 * second);
  EXPECT_EQ(tree.files[2].inode, tree.files[0].inode);
  EXPECT_EQ(tree.files[2].device, tree.files[0].device);
  EXPECT_NE(tree.files[1].inode, tree.files[0].inode);
}

}  // namespace
}  // namespace velm
