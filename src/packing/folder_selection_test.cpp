#include "packing/folder_selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "packing/folder_picker.h"

namespace velm {
namespace {

// 512 / 32 bytes per directory entry = 16. The expected terms below are worked out with this
// value, so changing it invalidates them.
constexpr std::int64_t per_cluster = 16;  // 512-byte clusters
constexpr std::int64_t root_entries = 224;

// The defaults describe a file of one unit in the root with a two-entry name and no description; a
// case names only what differs.
struct RowAt {
  std::uint32_t folder = root_folder;
  std::uint32_t entries = 2;  // 0: the row is its folder, empty
  std::int64_t units = 1;     // 512-byte units
  // 0 leaves the row without a description; a larger value gives it a text of one character fewer.
  std::int64_t entry_length = 0;
};

// One disk, the rows waiting for it and the answers expected. The same case is read by the term
// test and by both pick tests, so an edit affects all three.
struct TreeCase {
  const char* name;
  // The first folder listed here gets index 1, because the tree already holds the root at 0.
  // Parents and RowAt::folder use these indices.
  std::vector<TreeFolder> folders{};  // beside the root, from 1 on
  std::vector<RowAt> rows{};
  // Rooms other than a blank disk's (only the root, 224 entries free).
  std::vector<std::pair<std::uint32_t, FolderRoom>> disk{};
  std::int64_t free_clusters = 2847;
  std::int64_t description_bytes = 0;
  std::vector<std::optional<std::int64_t>> terms{};  // per row; nullopt: never fits here
  // Left out, it expects that no row is picked.
  std::optional<std::size_t> chosen{};
};

// The two lengths are separate because they answer different questions: the longest run decides
// whether the folder must grow, the run at the end how far. on_disk(5, 1) takes 4 entries at no
// cost although only 1 is free at the end; on_disk(0, 0) is a full folder, which grows for its
// next entry.
FolderRoom on_disk(std::int64_t longest, std::int64_t at_end, bool listed = false) {
  return {.exists = true,
          .has_list = listed,
          .longest_free_run = longest,
          .free_at_end = at_end,
          .entries_per_cluster = per_cluster};
}

// Being of fixed size, this room gives nullopt where another folder would grow. With free = 2 a
// two-entry name fits, but the name and a new DESCRIPT.ION entry need 3 and do not.
FolderRoom root_with(std::int64_t free, bool listed = false) {
  FolderRoom room = on_disk(free, free, listed);
  room.fixed_size = true;
  return room;
}

struct Built {
  FileTable table;
  FolderTree tree;
  std::vector<FolderRoom> disk;
};

// Keeps the order of the case: row i of the table is c.rows[i], and the tree's two row vectors
// gain one element per row, as is_valid_tree demands.
Built build(const TreeCase& c) {
  Built b;
  // Appends behind the root that a default FolderTree starts with; replacing the vector's contents
  // would shift each index by one.
  b.tree.folders.insert(b.tree.folders.end(), c.folders.begin(), c.folders.end());
  create_file_table(b.table, c.rows.size());
  for (std::size_t row = 0; row < c.rows.size(); ++row) {
    const RowAt& r = c.rows[row];
    b.tree.row_folder.push_back(r.folder);
    b.tree.row_name_entries.push_back(r.entries);
    // Sizes are whole multiples of 512 bytes, so a row takes exactly `units` units with nothing
    // left over.
    set_file_size(b.table, row, static_cast<std::uint64_t>(r.units * 512));
    if (r.entry_length > 0) {
      set_description(b.table, row, std::string(static_cast<std::size_t>(r.entry_length - 1), 'd'));
    }
  }
  // Starts blank, so a folder that the case does not mention is absent from the disk. The case's
  // rooms then replace whole entries, the root's among them.
  b.disk = blank_disk(b.tree.folders.size(), root_entries, per_cluster);
  for (const auto& [folder, room] : c.disk) {
    b.disk[folder] = room;
  }
  return b;
}

const std::vector<TreeCase>& tree_cases() {
  // a, b, c: folders of two name entries; a/b when b's parent is a.
  const TreeFolder a{.parent = root_folder, .name_entries = 2};
  static const std::vector<TreeCase> cases = {
      {.name = "rows in the root cost nothing while it has a run for them",
       .rows = {{.units = 5}, {.units = 8}},
       .terms = {0, 0},
       .chosen = 1},
      {.name = "the root without a run for the name: the row never fits",
       .rows = {{.entries = 3, .units = 5}, {.entries = 2, .units = 4}},
       .disk = {{root_folder, root_with(2)}},
       .terms = {std::nullopt, 0},
       .chosen = 1},
      {.name = "a new chain a/b: each folder a cluster, the root takes a's name",
       .folders = {a, {.parent = 1, .name_entries = 2}},
       .rows = {{.folder = 2, .units = 3}},
       .terms = {2},
       .chosen = 0},
      {.name = "a new folder whose row's name fills more than a cluster",
       .folders = {a},
       .rows = {{.folder = 1, .entries = 20, .units = 3}},
       .terms = {2},  // ceil((2 + 20) / 16)
       .chosen = 0},
      {.name = "a folder whose last cluster is full grows by one",
       .folders = {a},
       .rows = {{.folder = 1, .units = 3}},
       .disk = {{1, on_disk(0, 0)}},
       .terms = {1},
       .chosen = 0},
      {.name = "a growth continues the free run at the end",
       .folders = {a},
       .rows = {{.folder = 1, .entries = 5}, {.folder = 1, .entries = 20}},
       .disk = {{1, on_disk(3, 3)}},
       .terms = {1, 2},  // ceil((5 - 3) / 16), ceil((20 - 3) / 16)
       .chosen = 1},
      {.name = "a run inside the folder holds the entries",
       .folders = {a},
       .rows = {{.folder = 1, .entries = 4}},
       .disk = {{1, on_disk(5, 1)}},
       .terms = {0},
       .chosen = 0},
      {.name = "an entry brings DESCRIPT.ION into the folder, unless it has one",
       .folders = {a, {.parent = root_folder, .name_entries = 2}},
       .rows = {{.folder = 1, .entry_length = 30}, {.folder = 2, .entry_length = 30}},
       .disk = {{1, on_disk(2, 2)}, {2, on_disk(2, 2, true)}},
       .terms = {1, 0},
       .chosen = 1},
      {.name = "a new folder's line takes a list entry in the root",
       .folders = {{.parent = root_folder, .name_entries = 2, .has_description = true}},
       .rows = {{.folder = 1}},
       .disk = {{root_folder, root_with(2)}},
       .terms = {std::nullopt}},
      // The line's cluster is counted as for a list of its own: a cluster more than a list
      // with room for it takes, but never less than a new list takes.
      {.name = "a new folder's line into a root that has a list",
       .folders =
           {{.parent = root_folder, .name_entries = 2, .has_description = true, .line_length = 10}},
       .rows = {{.folder = 1}},
       .disk = {{root_folder, root_with(2, true)}},
       .terms = {2},
       .chosen = 0},
      {.name = "a new folder's line and the row's entry count in the new folders",
       .folders = {a,
                   {.parent = 1, .name_entries = 13, .has_description = true, .line_length = 10}},
       .rows = {{.folder = 2, .entries = 13, .entry_length = 10}},
       .terms = {3},  // b: ceil((2 + 14) / 16); a: ceil((2 + 14) / 16); b's line in a's list
       .chosen = 0},
      {.name = "a new folder's long line takes the clusters of its list",
       .folders = {a,
                   {.parent = 1, .name_entries = 1, .has_description = true, .line_length = 600}},
       .rows = {{.folder = 2}},
       .terms = {4},  // b, a and b's 601 bytes in a's list
       .chosen = 0},
      {.name = "an empty folder row costs its folder made anew, nothing once there",
       .folders = {a, {.parent = root_folder, .name_entries = 2}},
       .rows = {{.folder = 1, .entries = 0, .units = 0}, {.folder = 2, .entries = 0, .units = 0}},
       .disk = {{2, on_disk(0, 0)}},
       .terms = {1, 0},
       .chosen = 0},
      {.name = "an empty folder under a full folder: its cluster and one more",
       .folders = {a, {.parent = 1, .name_entries = 2}},
       .rows = {{.folder = 2, .entries = 0, .units = 0}},
       .disk = {{1, on_disk(0, 0)}},
       .terms = {2},
       .chosen = 0},
      {.name = "the folder cost replaces the pick: 10 in the root, then 10 in a new folder",
       .folders = {a},
       .rows = {{.units = 10}, {.folder = 1, .units = 10}},
       .terms = {0, 1},
       .chosen = 1},
      {.name = "the pick's own units count, not its need: 10 + 1, then 11 replaces it",
       .folders = {a},
       .rows = {{.folder = 1, .units = 10}, {.units = 11}},
       .terms = {1, 0},
       .chosen = 1},
      {.name = "a tie with no overhead: the earliest row",
       .folders = {a},
       .rows = {{.folder = 1, .units = 7}, {.units = 7}},
       .disk = {{1, on_disk(4, 4)}},
       .terms = {0, 0},
       .chosen = 0},
      {.name = "the folder cost keeps a row off a disk it would fill exactly",
       .folders = {a},
       .rows = {{.folder = 1, .units = 10}, {.units = 9}},
       .free_clusters = 10,
       .terms = {1, 0},
       .chosen = 1},
      {.name = "list units and folders add up: 3 + 1 + 1 in 5",
       .folders = {a},
       .rows = {{.folder = 1, .units = 3, .entry_length = 20}},
       .free_clusters = 5,
       .description_bytes = 100,
       .terms = {1},  // a new folder takes the name and DESCRIPT.ION: ceil(5 / 16)
       .chosen = 0},
      {.name = "nothing fits",
       .folders = {a},
       .rows = {{.folder = 1, .units = 4}},
       .free_clusters = 4,
       .terms = {1}},
  };
  return cases;
}

// Checks the term alone, without free space or rivals. For the empty folder b under a full folder
// a, b made anew costs (2 + 0 + 15) / 16 = 1, and a, with nothing free, grows by (2 + 15) / 16 = 1
// for b's name, so the term is 2.
TEST(FolderClusters, HandCheckedCases) {
  for (const TreeCase& c : tree_cases()) {
    SCOPED_TRACE(c.name);
    const Built b = build(c);
    // Has to stop the test before the loop, which would otherwise read past the end of c.terms.
    ASSERT_EQ(c.terms.size(), c.rows.size());
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(folder_clusters(b.table, b.tree, b.disk, row), c.terms[row]) << "row " << row;
    }
  }
}

// Here the term meets the free space and the other rows. With 10 clusters free, a row of 10 units
// in a new folder needs 11 and is passed by, and the row of 9 in the root is chosen. With ample
// space, 10 in the root is picked first and then replaced by 10 in a new folder, since 11 exceeds
// the pick's own 10.
TEST(SelectNextFileInTree, HandCheckedCases) {
  for (const TreeCase& c : tree_cases()) {
    SCOPED_TRACE(c.name);
    const Built b = build(c);
    const Room room{small_unit, c.free_clusters, c.description_bytes};
    EXPECT_EQ(select_next_file_in_tree(b.table, b.tree, b.disk, room), c.chosen);
  }
}

TEST(FolderPicker, HandCheckedCases) {
  for (const TreeCase& c : tree_cases()) {
    SCOPED_TRACE(c.name);
    Built b = build(c);
    for (const FolderPicker::Plan kind : {FolderPicker::Plan::needs, FolderPicker::Plan::spines}) {
      FolderPicker plan(b.table, b.tree, {.plan = kind});
      for (std::size_t f = 0; f < b.disk.size(); ++f) {
        plan.set_folder(f, b.disk[f]);
      }
      EXPECT_EQ(plan.next({small_unit, c.free_clusters, c.description_bytes}), c.chosen);
    }
  }
}

// A run whose rows all sit in the root places them as the flat rule does.
TEST(SelectNextFileInTree, RowsInTheRootPickAsTheFlatRule) {
  // Without folders or rooms of its own, the case leaves the root with 224 free entries. A row
  // takes at most 2 + 1 of them, so each folders term is 0 and the two rules must agree.
  TreeCase c{.name = "flat"};
  for (int row = 0; row < 40; ++row) {
    // The sizes run through 0 to 22 out of order and repeat after 23 rows (rows 0 and 23 both have
    // 0 units), so ties occur. Every third row has no description, which mixes rows with and
    // without list costs.
    c.rows.push_back({.units = (row * 37) % 23, .entry_length = row % 3 == 0 ? 0 : 10 + row});
  }
  Built b = build(c);
  const std::vector<bool> none;
  // Goes from a full disk, 0 free, to 56 free, more than twice the largest row, each with three
  // sizes of the list already there.
  for (std::int64_t free = 0; free < 60; free += 7) {
    for (std::int64_t listed : {0, 100, 700}) {
      const Room room{small_unit, free, listed};
      EXPECT_EQ(select_next_file_in_tree(b.table, b.tree, b.disk, room),
                select_next_file(b.table, room));
    }
  }
}

// Each tree breaks one rule of is_valid_tree: one row for a table of two, then a row in folder 5
// when only the root exists, then folder 1 naming parent 2, which does not come before it. The
// last step also resets row_folder, so that the parent is the only error left.
TEST(FolderPicker, RefusesATreeThatDoesNotFitTheTable) {
  FileTable table;
  create_file_table(table, 2);
  FolderTree tree;
  tree.row_folder = {0};
  tree.row_name_entries = {1};
  EXPECT_THROW(FolderPicker(table, tree), std::invalid_argument);
  tree.row_folder = {0, 5};
  tree.row_name_entries = {1, 1};
  EXPECT_THROW(FolderPicker(table, tree), std::invalid_argument);
  tree.folders.push_back({.parent = 2});
  tree.row_folder = {0, 1};
  EXPECT_THROW(FolderPicker(table, tree), std::invalid_argument);
}

}  // namespace
}  // namespace velm
