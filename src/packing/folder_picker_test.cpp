#include "packing/folder_picker.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "packing/folder_selection.h"
#include "support/folder_runs.h"

namespace velm {
namespace {

struct RunCase {
  const char* name;
  FolderRunShape shape;
  int seeds = 40;
};

TEST(FolderPicker, PicksAsTheLinearPassOverWholeRuns) {
  const RunCase cases[] = {
      {.name = "flat folders, floppy files",
       .shape = {.rows = 300, .folders = 12, .depth = 1, .sizes = 1}},
      {.name = "deep tree, long names, small disks",
       .shape = {.rows = 150,
                 .folders = 40,
                 .depth = 6,
                 .longest_name = 20,
                 .sizes = 0,
                 .clusters = 40,
                 .root_entries = 16}},
      {.name = "entries and folder lines",
       .shape = {.rows = 200,
                 .folders = 30,
                 .depth = 4,
                 .longest_name = 6,
                 .entry_percent = 60,
                 .folder_line_percent = 40,
                 .sizes = 1}},
      {.name = "empty folders, rows in the root",
       .shape = {.rows = 60,
                 .folders = 40,
                 .depth = 3,
                 .root_row_percent = 30,
                 .empty_folder_percent = 70,
                 .clusters = 30,
                 .root_entries = 12}},
      {.name = "loaded disks, passed over, refused, asked again",
       .shape = {.rows = 200,
                 .folders = 30,
                 .depth = 4,
                 .longest_name = 8,
                 .entry_percent = 30,
                 .folder_line_percent = 30,
                 .empty_folder_percent = 30,
                 .sizes = 1,
                 .clusters = 900,
                 .cluster_bytes = 2,
                 .loaded_percent = 50,
                 .pass_over_percent = 10,
                 .refuse_percent = 3,
                 .requery_percent = 10}},
      {.name = "one top folder with a long spine, floppy files",
       .shape = {.rows = 300,
                 .folders = 25,
                 .depth = 9,
                 .root_row_percent = 0,
                 .sizes = 1,
                 .tops = 1,
                 .spine = 5}},
      {.name = "big top folders, rows in their spines, entries and lines",
       .shape = {.rows = 250,
                 .folders = 30,
                 .depth = 7,
                 .longest_name = 6,
                 .root_row_percent = 5,
                 .entry_percent = 40,
                 .folder_line_percent = 40,
                 .empty_folder_percent = 30,
                 .sizes = 1,
                 .tops = 3,
                 .spine = 3,
                 .spine_row_percent = 1}},
      {.name = "spines on loaded disks, passed over, asked again, small disks",
       .shape = {.rows = 200,
                 .folders = 20,
                 .depth = 6,
                 .longest_name = 20,
                 .root_row_percent = 5,
                 .entry_percent = 20,
                 .folder_line_percent = 20,
                 .sizes = 0,
                 .clusters = 60,
                 .root_entries = 16,
                 .cluster_bytes = 2,
                 .loaded_percent = 60,
                 .pass_over_percent = 10,
                 .refuse_percent = 3,
                 .requery_percent = 10,
                 .tops = 2,
                 .spine = 4,
                 .spine_row_percent = 1}},
      {.name = "big folders below a top folder, folders and rows beside them",
       .shape = {.rows = 400,
                 .folders = 30,
                 .depth = 5,
                 .longest_name = 4,
                 .root_row_percent = 2,
                 .entry_percent = 30,
                 .folder_line_percent = 30,
                 .empty_folder_percent = 20,
                 .sizes = 1,
                 .tops = 1,
                 .spine = 2,
                 .spine_row_percent = 2,
                 .big_below = 5}},
      {.name = "big folders below two tops on loaded disks, passed over, asked again",
       .shape = {.rows = 300,
                 .folders = 40,
                 .depth = 6,
                 .longest_name = 20,
                 .root_row_percent = 3,
                 .entry_percent = 20,
                 .folder_line_percent = 20,
                 .sizes = 0,
                 .clusters = 80,
                 .root_entries = 16,
                 .cluster_bytes = 2,
                 .loaded_percent = 60,
                 .pass_over_percent = 10,
                 .refuse_percent = 3,
                 .requery_percent = 10,
                 .tops = 2,
                 .spine = 1,
                 .spine_row_percent = 1,
                 .big_below = 3}},
      {.name = "walk order, big folders of mixed names, entries and lines",
       .shape = {.rows = 400,
                 .folders = 8,
                 .depth = 3,
                 .longest_name = 4,
                 .root_row_percent = 20,
                 .entry_percent = 40,
                 .folder_line_percent = 30,
                 .sizes = 1,
                 .walk_order = true}},
      {.name = "walk order, small disks, a root that fills, loaded disks, passed over",
       .shape = {.rows = 300,
                 .folders = 12,
                 .depth = 4,
                 .longest_name = 6,
                 .root_row_percent = 40,
                 .entry_percent = 20,
                 .folder_line_percent = 20,
                 .empty_folder_percent = 20,
                 .sizes = 0,
                 .clusters = 60,
                 .root_entries = 24,
                 .cluster_bytes = 2,
                 .loaded_percent = 50,
                 .pass_over_percent = 10,
                 .refuse_percent = 3,
                 .requery_percent = 10,
                 .walk_order = true}},
      {.name = "walk order, big folders below two tops",
       .shape = {.rows = 400,
                 .folders = 20,
                 .depth = 5,
                 .longest_name = 3,
                 .root_row_percent = 2,
                 .entry_percent = 30,
                 .folder_line_percent = 30,
                 .sizes = 1,
                 .tops = 2,
                 .spine = 2,
                 .spine_row_percent = 2,
                 .big_below = 3,
                 .walk_order = true}},
      {.name = "wide sizes, units per disk",
       .shape = {.rows = 100,
                 .folders = 10,
                 .depth = 2,
                 .entry_percent = 30,
                 .sizes = 2,
                 .clusters = 2000000000,
                 .cluster_bytes = 1}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int seed = 0; seed < c.seeds; ++seed) {
      const FolderRunResult result =
          compare_folder_run(c.shape, static_cast<std::uint64_t>(seed), 5000);
      ASSERT_TRUE(result.same) << "seed " << seed << ", " << result.difference;
    }
  }
}

// What a disk holds of one folder, in the tests of disks that hold more
// and more of a tree: 16 entries a cluster.
constexpr std::int64_t per_cluster = 16;

FolderRoom room(std::int64_t longest, std::int64_t at_end, bool listed = false) {
  return FolderRoom{.exists = true,
                    .has_list = listed,
                    .longest_free_run = longest,
                    .free_at_end = at_end,
                    .entries_per_cluster = per_cluster};
}

// A disk: the folders it holds beside the root, and the root's free entries.
struct State {
  const char* name;
  std::vector<std::pair<std::uint32_t, FolderRoom>> rooms{};
  std::int64_t root_free = 224;
};

// At each state in turn, the picker picks as the linear pass for rooms of
// every size, with and without a list on the disk.
void picks_as_the_linear_pass(FolderPicker& plan, const FileTable& table, const FolderTree& tree,
                              std::span<const State> states) {
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    std::vector<FolderRoom> disk = blank_disk(tree.folders.size(), state.root_free, per_cluster);
    for (const auto& [folder, r] : state.rooms) {
      disk[folder] = r;
    }
    for (std::size_t f = 0; f < disk.size(); ++f) {
      plan.set_folder(f, disk[f]);
    }
    for (std::int64_t free = 0; free <= 40; free += 3) {
      for (const std::int64_t listed : {0, 300}) {
        const Room r{small_unit, free, listed};
        ASSERT_EQ(plan.next(r), select_next_file_in_tree(table, tree, disk, r))
            << free << " free, " << listed << " listed";
      }
    }
  }
}

// Both plans, the spine plan with spines below the top folders at any size.
void picks_as_the_linear_pass(FileTable& table, const FolderTree& tree,
                              std::span<const State> states) {
  for (const FolderPicker::Options options :
       {FolderPicker::Options{.plan = FolderPicker::Plan::needs},
        FolderPicker::Options{.plan = FolderPicker::Plan::spines, .least_rows_below_top = 0}}) {
    SCOPED_TRACE(options.plan == FolderPicker::Plan::needs ? "need tree" : "spines");
    FolderPicker plan(table, tree, options);
    picks_as_the_linear_pass(plan, table, tree, states);
  }
}

// A disk that holds more and more of a spine, a/b/c with d, e and e/f in
// c, and rows in c itself: at each state the plan picks as the linear pass
// for rooms of every size, with and without a list on the disk.
TEST(FolderPicker, PicksAsTheLinearPassAsADiskHoldsMoreOfASpine) {
  // 1 a, 2 a/b, 3 a/b/c, 4 c/d, 5 c/e (a line of its own), 6 e/f
  FolderTree tree;
  tree.folders.push_back({.parent = 0, .name_entries = 2});
  tree.folders.push_back({.parent = 1, .name_entries = 3});
  tree.folders.push_back({.parent = 2, .name_entries = 2});
  tree.folders.push_back({.parent = 3, .name_entries = 2});
  tree.folders.push_back({.parent = 3, .name_entries = 4, .has_description = true});
  tree.folders.push_back({.parent = 5, .name_entries = 2});
  constexpr std::uint32_t holders[] = {3, 4, 4, 6, 3, 6, 4, 3};
  constexpr int rows = 48;
  FileTable table;
  create_file_table(table, rows);
  for (int row = 0; row < rows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    tree.row_folder.push_back(holders[row % 8]);
    tree.row_name_entries.push_back(row % 5 == 0 ? 3 : 2);
    set_file_size(table, r, static_cast<std::uint64_t>(((row * 29) % 13 + 1) * 512 - 100));
    if (row % 4 == 0 || row % 7 == 1) {
      set_description(table, r, std::string(static_cast<std::size_t>(20 + row), 'd'));
    }
  }
  const State states[] = {
      {.name = "nothing but the root"},
      {.name = "a full", .rooms = {{1, room(0, 0)}}},
      {.name = "a, b with room", .rooms = {{1, room(0, 0)}, {2, room(5, 5)}}},
      {.name = "a, b full", .rooms = {{1, room(0, 0)}, {2, room(1, 1)}}},
      {.name = "the spine, c with a run inside",
       .rooms = {{1, room(0, 0)}, {2, room(1, 1)}, {3, room(3, 1)}}},
      {.name = "the spine, c listed with room for e's name alone",
       .rooms = {{1, room(0, 0)}, {2, room(1, 1)}, {3, room(4, 4, true)}}},
      {.name = "the spine and d",
       .rooms = {{1, room(0, 0)}, {2, room(1, 1)}, {3, room(2, 2)}, {4, room(1, 1)}}},
      {.name = "the spine, e and f",
       .rooms =
           {{1, room(0, 0)}, {2, room(1, 1)}, {3, room(2, 2)}, {5, room(4, 0)}, {6, room(0, 0)}}},
      {.name = "a again, the root full", .rooms = {{1, room(2, 2)}}, .root_free = 0},
  };
  picks_as_the_linear_pass(table, tree, states);
}

// One top folder p that holds too few rows of its own for a spine, and two
// big folders in it, x (with u) and y (with v, a line of its own), beside a
// small one, s with t: x and y have spines through p. At each state the plan
// picks as the linear pass for rooms of every size, with and without a list
// on the disk.
TEST(FolderPicker, PicksAsTheLinearPassWithBigFoldersBelowATopFolder) {
  // 1 p, 2 p/x, 3 p/y, 4 p/s, 5 x/u, 6 y/v, 7 s/t
  FolderTree tree;
  tree.folders.push_back({.parent = 0, .name_entries = 2});
  tree.folders.push_back({.parent = 1, .name_entries = 3});
  tree.folders.push_back({.parent = 1, .name_entries = 2});
  tree.folders.push_back({.parent = 1, .name_entries = 2});
  tree.folders.push_back({.parent = 2, .name_entries = 2});
  tree.folders.push_back({.parent = 3, .name_entries = 4, .has_description = true});
  tree.folders.push_back({.parent = 4, .name_entries = 1});
  // Per 250 rows: one each in p, s and t, the others in x, u, y and v.
  constexpr std::uint32_t beside[] = {1, 4, 7};
  constexpr std::uint32_t big[] = {2, 5, 3, 6, 2, 3};
  constexpr int rows = 1000;
  constexpr int share = 250;
  FileTable table;
  create_file_table(table, rows);
  for (int row = 0; row < rows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const int at = row % share;
    tree.row_folder.push_back(at < 3 ? beside[at] : big[row % 6]);
    tree.row_name_entries.push_back(row % 5 == 0 ? 3 : 2);
    set_file_size(table, r, static_cast<std::uint64_t>(((row * 29) % 13 + 1) * 512 - 100));
    if (row % 4 == 0 || row % 7 == 1 || at < 3) {
      set_description(table, r, std::string(static_cast<std::size_t>(20 + row % 50), 'd'));
    }
  }
  const State states[] = {
      {.name = "nothing but the root"},
      {.name = "p full", .rooms = {{1, room(0, 0)}}},
      {.name = "p with room for one name", .rooms = {{1, room(3, 3)}}},
      {.name = "p and x with a run inside", .rooms = {{1, room(1, 1)}, {2, room(3, 1)}}},
      {.name = "p, x full and u",
       .rooms = {{1, room(1, 1)}, {2, room(0, 0)}, {5, room(2, 2, true)}}},
      {.name = "p listed, y and v",
       .rooms = {{1, room(4, 4, true)}, {3, room(5, 5)}, {6, room(0, 0)}}},
      {.name = "p, s and t", .rooms = {{1, room(2, 2)}, {4, room(0, 0)}, {7, room(1, 1)}}},
      {.name = "p, x, y and s, the root full",
       .rooms = {{1, room(0, 0)}, {2, room(2, 2)}, {3, room(0, 0)}, {4, room(6, 6)}},
       .root_free = 0},
      {.name = "p again", .rooms = {{1, room(2, 2)}}},
  };
  picks_as_the_linear_pass(table, tree, states);
}

// The tree chooses the plan: DOC holds 300 folders of one row each, in the
// walk's order; with names of one length each class of them is one run,
// with names of two lengths in turn each folder is a run of its own, and
// every disk would move them all.
TEST(FolderPicker, TakesTheSpinesWhereAFoldersClassesComeOneAmongTheOther) {
  const struct {
    const char* name;
    std::uint32_t second_name_entries;
    FolderPicker::Plan chosen;
  } cases[] = {
      {.name = "names of one length",
       .second_name_entries = 2,
       .chosen = FolderPicker::Plan::needs},
      {.name = "names of two lengths in turn",
       .second_name_entries = 3,
       .chosen = FolderPicker::Plan::spines},
  };
  constexpr std::uint32_t folders = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FolderTree tree;
    tree.folders.push_back({.parent = root_folder, .name_entries = 2});
    FileTable table;
    create_file_table(table, folders);
    for (std::uint32_t f = 0; f < folders; ++f) {
      tree.folders.push_back({.parent = 1, .name_entries = f % 2 == 0 ? 2 : c.second_name_entries});
      tree.row_folder.push_back(f + 2);
      tree.row_name_entries.push_back(2);
      set_file_size(table, f, 1000 + f);
    }
    const FolderPicker plan(table, tree);
    EXPECT_EQ(plan.plan(), c.chosen) << plan.runs_per_disk();
    // The root's one run and DOC's runs, each weighed 1, and each folder's
    // own run, weighed 1/300.
    const double doc_runs = c.chosen == FolderPicker::Plan::needs ? 1 : folders;
    EXPECT_NEAR(plan.runs_per_disk(), 1 + doc_runs + 1, 1e-9);
  }
}

}  // namespace
}  // namespace velm
