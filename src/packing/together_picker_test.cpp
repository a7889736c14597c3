#include "packing/together_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "packing/folder_units.h"
#include "packing/least_tree.h"
#include "packing/presence_bits.h"
#include "packing/together_selection.h"
#include "support/simulated_disk.h"
#include "support/together_runs.h"

namespace velm {
namespace {

struct RunCase {
  const char* name;
  TogetherRunShape shape;
  int seeds = 40;
};

TEST(TogetherPicker, PicksAsThePlainPassOverWholeRuns) {
  const RunCase cases[] = {
      {.name = "small folders, tiny files",
       .shape = {.folders = 60, .depth = 1, .clusters = 120, .root_entries = 64}},
      {.name = "small and big folders nested, floppy files",
       .shape = {.folders = 40, .depth = 4, .big_percent = 20, .sizes = 1, .clusters = 2847}},
      {.name = "entries and folder lines, long names",
       .shape = {.folders = 40,
                 .depth = 4,
                 .longest_name = 20,
                 .entry_percent = 50,
                 .folder_line_percent = 50,
                 .clusters = 200,
                 .root_entries = 32}},
      {.name = "empty folders, rows in the root, small disks",
       .shape = {.folders = 50,
                 .depth = 3,
                 .small_rows = 2,
                 .root_rows = 30,
                 .empty_folder_percent = 60,
                 .clusters = 30,
                 .root_entries = 8}},
      {.name = "loaded disks, other sizes, passed over, refused, asked again",
       .shape = {.folders = 40,
                 .depth = 4,
                 .longest_name = 8,
                 .big_percent = 15,
                 .entry_percent = 30,
                 .folder_line_percent = 30,
                 .empty_folder_percent = 30,
                 .clusters = 150,
                 .cluster_bytes = 2,
                 .other_disk_percent = 30,
                 .loaded_percent = 50,
                 .pass_over_percent = 10,
                 .refuse_percent = 3,
                 .requery_percent = 10}},
      {.name = "wide sizes",
       .shape = {.folders = 20,
                 .depth = 2,
                 .entry_percent = 30,
                 .sizes = 2,
                 .clusters = 2000000000,
                 .cluster_bytes = 1}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int seed = 0; seed < c.seeds; ++seed) {
      const TogetherRunResult result =
          compare_together_run(c.shape, static_cast<std::uint64_t>(seed), 5000);
      ASSERT_TRUE(result.same) << "seed " << seed << ", " << result.difference;
      // A unit that opens fits whole: only a row passed over, refused or asked for again
      // leaves a part of it for a later disk.
      EXPECT_EQ(result.split_units, 0) << "seed " << seed;
    }
  }
}

// A tree of folders below the root, each its parent and its own name's
// entries, and rows (folder, entries, bytes, description length).
struct Row {
  std::uint32_t folder;
  std::uint32_t entries;
  std::uint64_t bytes;
  std::int64_t line = 0;  // description length, 0 for none
};

struct Tree {
  FileTable table;
  FolderTree tree;
};

Tree tree_of(const std::vector<TreeFolder>& folders, const std::vector<Row>& rows) {
  Tree t;
  t.tree.folders.insert(t.tree.folders.end(), folders.begin(), folders.end());
  create_file_table(t.table, rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    t.tree.row_folder.push_back(rows[r].folder);
    t.tree.row_name_entries.push_back(rows[r].entries);
    set_file_size(t.table, r, rows[r].bytes);
    if (rows[r].line > 0) {
      set_description(t.table, r, std::string(static_cast<std::size_t>(rows[r].line - 1), 'd'));
    }
  }
  return t;
}

TEST(FolderUnits, AreTheFoldersWhoseFilesFitOnABlankDiskWithTheirChain) {
  struct Case {
    const char* name;
    std::vector<TreeFolder> folders;
    std::vector<Row> rows;
    std::int64_t clusters;
    std::vector<std::uint32_t> units;  // their folders
  };
  const Case cases[] = {
      // a: two files of a cluster each and a cluster of its own (4 entries of 16).
      {.name = "a folder that fits to the cluster",
       .folders = {{.parent = 0}},
       .rows = {{1, 1, 512}, {1, 1, 100}},
       .clusters = 3,
       .units = {1}},
      {.name = "a cluster short",
       .folders = {{.parent = 0}},
       .rows = {{1, 1, 512}, {1, 1, 100}},
       .clusters = 2,
       .units = {}},
      // b below a: b's two files, b's cluster and a's (made anew for b).
      {.name = "the chain counts",
       .folders = {{.parent = 0}, {.parent = 1}},
       .rows = {{2, 1, 512}, {2, 1, 512}},
       .clusters = 3,
       .units = {}},
      {.name = "the chain fits",
       .folders = {{.parent = 0}, {.parent = 1}},
       .rows = {{2, 1, 512}, {2, 1, 512}},
       .clusters = 4,
       .units = {2}},
      // One line of 10 characters: the rule's list unit, the list's cluster on the disk, the
      // list's entry in a (5 entries: still one cluster).
      {.name = "a description line and its list",
       .folders = {{.parent = 0}},
       .rows = {{1, 1, 512, 11}, {1, 1, 512}},
       .clusters = 5,
       .units = {1}},
      {.name = "a description line, a cluster short",
       .folders = {{.parent = 0}},
       .rows = {{1, 1, 512, 11}, {1, 1, 512}},
       .clusters = 4,
       .units = {}},
      // a's own line in the root's list: its unit and the root list's cluster.
      {.name = "the folder's own line",
       .folders = {{.parent = 0, .has_description = true, .line_length = 21}},
       .rows = {{1, 1, 512}},
       .clusters = 4,
       .units = {1}},
      {.name = "the folder's own line, a cluster short",
       .folders = {{.parent = 0, .has_description = true, .line_length = 21}},
       .rows = {{1, 1, 512}},
       .clusters = 3,
       .units = {}},
      // 15 entries beside '.' and '..' take two clusters of 16.
      {.name = "entries past a cluster",
       .folders = {{.parent = 0}},
       .rows = {{1, 5, 0}, {1, 5, 0}, {1, 5, 0}},
       .clusters = 2,
       .units = {1}},
      {.name = "the root's files, an empty folder's row and a folder too large",
       .folders = {{.parent = 0}, {.parent = 0}},
       .rows = {{0, 1, 100}, {1, 0, 0}, {2, 1, 512 * 40}},
       .clusters = 40,
       .units = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree t = tree_of(c.folders, c.rows);
    const FolderUnits units = find_units(t.table, t.tree,
                                         {.unit = small_unit,
                                          .clusters = c.clusters,
                                          .root_entries = 224,
                                          .entries_per_cluster = 16});
    EXPECT_EQ(units.folder, c.units);
  }
}

// Picks of one disk of `clusters` free clusters of 512 bytes, copied onto a
// simulated disk, until nothing fits; `pass_over` rows are passed over when picked.
std::vector<std::size_t> one_disk(Tree& t, std::int64_t clusters,
                                  const std::vector<std::size_t>& pass_over = {}) {
  TogetherPicker plan(
      t.table, t.tree,
      {.unit = small_unit, .clusters = clusters, .root_entries = 224, .entries_per_cluster = 16},
      {.least_rows_below_top = 0});
  SimulatedDisk disk(t.tree, 16);
  disk.blank(clusters, 224);
  plan.start_disk();
  for (std::size_t f = 0; f < t.tree.folders.size(); ++f) {
    plan.set_folder(f, disk.room(f));
  }
  std::vector<std::size_t> picks;
  while (const std::optional<std::size_t> row =
             plan.next({small_unit, disk.free_clusters(), disk.description_bytes()})) {
    picks.push_back(*row);
    if (std::find(pass_over.begin(), pass_over.end(), *row) != pass_over.end()) {
      plan.pass_over(*row);
      continue;
    }
    for (const std::uint32_t f : disk.copy(t.table, *row, t.table.sector_units[*row])) {
      plan.set_folder(f, disk.room(f));
    }
    plan.place(*row);
  }
  return picks;
}

TEST(TogetherPicker, PlacesAUnitWholeAndTheOtherRowsByTheRule) {
  // a: 3 files of 4 clusters (a unit of 13 with its folder); b: 3 files of 8, too large for
  // a disk of 20 with its folder; c: one file of 2 (a unit of 3).
  Tree t = tree_of({{.parent = 0}, {.parent = 0}, {.parent = 0}}, {{1, 1, 2048},
                                                                   {2, 1, 4096},
                                                                   {1, 1, 2048},
                                                                   {2, 1, 4096},
                                                                   {3, 1, 1024},
                                                                   {1, 1, 2048},
                                                                   {2, 1, 4096}});
  // a (13) first, its rows in row order; then b's files by the rule: one of 8 does not fit
  // in the 7 left, c (3) does, and nothing more.
  EXPECT_EQ(one_disk(t, 20), (std::vector<std::size_t>{0, 2, 5, 4}));
  // On a blank disk again, b's files by the rule alone: the last of the equal needs first.
  EXPECT_EQ(one_disk(t, 20), (std::vector<std::size_t>{6, 1}));
}

TEST(TogetherPicker, ARowPassedOverWaitsWithTheRestOfItsUnit) {
  Tree t = tree_of({{.parent = 0}}, {{1, 1, 512}, {1, 1, 512}, {1, 1, 512}});
  // The second file is passed over: the unit goes on with the third, and the second comes
  // alone on the next disk.
  EXPECT_EQ(one_disk(t, 10, {1}), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(one_disk(t, 10), (std::vector<std::size_t>{1}));
}

TEST(TogetherPicker, PrefersAUnitBesideFoldersOnTheDisk) {
  // p holds x (two files) and y (one), q holds z (two) and three files of its own. The
  // largest unit first: z (5 clusters with its folder and q's); then x (4 with p's), though
  // q's files need no folder beyond q's any more (3): then y, beside x in p, before q's
  // files.
  Tree t = tree_of({{.parent = 0}, {.parent = 0}, {.parent = 1}, {.parent = 1}, {.parent = 2}},
                   {{3, 1, 512},
                    {3, 1, 512},
                    {4, 1, 512},
                    {5, 1, 1024},
                    {5, 1, 512},
                    {2, 1, 512},
                    {2, 1, 512},
                    {2, 1, 512}});
  EXPECT_EQ(one_disk(t, 40), (std::vector<std::size_t>{3, 4, 0, 1, 2, 5, 6, 7}));
}

TEST(PresenceBits, FindsTheNextAndTheLastPresentPlacesAsAPlainScan) {
  std::mt19937_64 random(7);
  for (const std::size_t places : {1, 63, 64, 65, 4095, 4096, 4097, 300000}) {
    SCOPED_TRACE(places);
    PresenceBits bits;
    bits.assign(places);
    std::vector<bool> plain(places, false);
    for (int step = 0; step < 3000; ++step) {
      const std::size_t at = random() % places;
      if (random() % 3 == 0) {
        bits.reset(at);
        plain[at] = false;
      } else {
        bits.set(at);
        plain[at] = true;
      }
      const std::size_t from = random() % (places + 1);
      std::size_t expected = from;
      while (expected < places && !plain[expected]) {
        ++expected;
      }
      ASSERT_EQ(bits.find_next(from), expected) << "from " << from;
      const std::size_t before = from < places ? from : places - 1;
      std::size_t last = places;
      for (std::size_t p = before + 1; p-- > 0;) {
        if (plain[p]) {
          last = p;
          break;
        }
      }
      ASSERT_EQ(bits.find_prev(from), last) << "before " << from;
      ASSERT_EQ(bits.test(at), plain[at]);
    }
  }
}

TEST(LeastTree, FindsTheFirstPlaceAtMostABoundAsAPlainScan) {
  std::mt19937_64 random(11);
  for (const std::size_t places : {1, 2, 3, 7, 64, 100, 1000}) {
    SCOPED_TRACE(places);
    LeastTree tree;
    tree.assign(places);
    std::vector<std::int64_t> plain(places, LeastTree::none);
    for (int step = 0; step < 3000; ++step) {
      const std::size_t at = random() % places;
      const std::int64_t value =
          random() % 4 == 0 ? LeastTree::none : static_cast<std::int64_t>(random() % 100);
      tree.set(at, value);
      plain[at] = value;
      const std::size_t from = random() % (places + 1);
      const auto bound = static_cast<std::int64_t>(random() % 100);
      std::size_t expected = from;
      while (expected < places && plain[expected] > bound) {
        ++expected;
      }
      ASSERT_EQ(tree.first_at_most(from, bound), expected) << "from " << from << ", " << bound;
      ASSERT_EQ(tree.at(at), value);
    }
  }
}

}  // namespace
}  // namespace velm
