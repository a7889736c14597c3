#include "packing/selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velm {
namespace {

struct Row {
  std::int64_t bytes = 0;         // -1: not found
  std::int64_t entry_length = 0;  // description_length; 0 = no entry
};

// A file of `units` 512-byte units.
Row sectors(std::int64_t units, std::int64_t entry_length = 0) {
  return {units * 512, entry_length};
}

FileTable table_of(const std::vector<Row>& rows) {
  FileTable table;
  EXPECT_EQ(create_file_table(table, rows.size()), TableArray::none);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].bytes < 0) {
      set_file_missing(table, row);
      continue;
    }
    set_file_size(table, row, static_cast<std::uint64_t>(rows[row].bytes));
    if (rows[row].entry_length > 0) {
      set_description(table, row,
                      std::string(static_cast<std::size_t>(rows[row].entry_length - 1), 'd'));
    }
  }
  return table;
}

struct SelectionCase {
  const char* name;
  std::vector<Row> rows{};
  std::int64_t description_bytes = 0;
  std::uint64_t unit = 512;
  std::int64_t free_clusters = 0;
  std::optional<std::size_t> chosen{};  // nullopt: nothing fits
  std::uint64_t last_unused = 0;        // checked when nothing fits
};

TEST(SelectNextFile, Table) {
  const std::vector<SelectionCase> cases = {
      {.name = "largest that fits, no overhead",
       .rows = {sectors(5), sectors(20), sectors(8)},
       .free_clusters = 10,
       .chosen = 2},
      {.name = "10/11/10 with 600 bytes of list: the third row",
       .rows = {sectors(10), sectors(11), sectors(10)},
       .description_bytes = 600,
       .free_clusters = 100,
       .chosen = 2},
      {.name = "10/9 with 600 bytes of list: the 9-unit file",
       .rows = {sectors(10), sectors(9)},
       .description_bytes = 600,
       .free_clusters = 100,
       .chosen = 1},
      {.name = "the whole projected list is charged, not its growth",
       .rows = {sectors(10)},
       .description_bytes = 600,
       .free_clusters = 11,
       .last_unused = 11 * 512},
      {.name = "equal need: the later 11-unit file over the 10-unit file with an entry",
       .rows = {sectors(10, 20), sectors(11)},
       .free_clusters = 100,
       .chosen = 1},
      {.name = "equal size, no overhead: the earliest row",
       .rows = {sectors(10), sectors(10)},
       .free_clusters = 100,
       .chosen = 0},
      {.name = "equal size with overhead: the later row",
       .rows = {sectors(10), sectors(10)},
       .description_bytes = 1,
       .free_clusters = 100,
       .chosen = 1},
      {.name = "equal size, the later one with an entry replaces the earlier",
       .rows = {sectors(10), sectors(10, 20)},
       .free_clusters = 100,
       .chosen = 1},
      {.name = "equal size, the earlier one with an entry stays picked",
       .rows = {sectors(10, 20), sectors(10)},
       .free_clusters = 100,
       .chosen = 0},
      {.name = "an exact fit is taken", .rows = {sectors(100)}, .free_clusters = 100, .chosen = 0},
      {.name = "one unit over is refused",
       .rows = {sectors(100)},
       .free_clusters = 99,
       .last_unused = 99 * 512},
      {.name = "a 0-byte file fits on a full disk", .rows = {{0, 0}}, .chosen = 0},
      {.name = "a 0-byte file with an entry does not", .rows = {{0, 20}}},
      {.name = "513 bytes on 512-byte clusters cost 2",
       .rows = {{513, 0}},
       .free_clusters = 1,
       .last_unused = 512},
      {.name = "513 bytes on 512-byte clusters fit in 2",
       .rows = {{513, 0}},
       .free_clusters = 2,
       .chosen = 0},
      {.name = "513 bytes on 1024-byte clusters cost 1",
       .rows = {{513, 0}},
       .unit = 1024,
       .free_clusters = 1,
       .chosen = 0},
      {.name = "1024-byte clusters read the kb column",
       .rows = {{1500, 0}, {2000, 0}},
       .unit = 1024,
       .free_clusters = 10,
       .chosen = 0},
      {.name = "512-byte clusters read the sector column",
       .rows = {{1500, 0}, {2000, 0}},
       .free_clusters = 10,
       .chosen = 1},
      {.name = "t = 700 gives extra 2: 1 + 2 does not fit in 2",
       .rows = {sectors(1, 400)},
       .description_bytes = 300,
       .free_clusters = 2,
       .last_unused = 2 * 512},
      {.name = "t = 700 gives extra 2: 1 + 2 fits in 3",
       .rows = {sectors(1, 400)},
       .description_bytes = 300,
       .free_clusters = 3,
       .chosen = 0},
      {.name = "rows not found are never chosen",
       .rows = {{-1, 0}, {100, 0}},
       .unit = 1024,
       .free_clusters = 5,
       .chosen = 1},
      {.name = "no waiting rows: the unused bytes from the free clusters",
       .rows = {{-1, 0}, {-1, 0}},
       .unit = 1024,
       .free_clusters = 37,
       .last_unused = 37 * 1024},
      {.name = "an empty table", .free_clusters = 2847, .last_unused = 2847 * 512},
      {.name = "unused bytes beyond 32 bits",
       .unit = 1024,
       .free_clusters = 5000000,
       .last_unused = 5120000000u},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FileTable table = table_of(c.rows);
    const Room room{c.unit, c.free_clusters, c.description_bytes};
    EXPECT_EQ(select_next_file(table, room), c.chosen);
    if (!c.chosen) {
      EXPECT_EQ(unused_bytes(room), c.last_unused);
    }
  }
}

// Picking and placing in turn takes each file once, the list's bytes
// growing with the entries placed.
TEST(SelectNextFile, SuccessivePicksPlaceEachFileOnce) {
  FileTable table = table_of({sectors(3, 6), sectors(5), sectors(4, 8), {-1, 0}});
  EXPECT_EQ(table.waiting, 3);
  Room room{512, 100, 0};
  std::vector<std::size_t> order;
  while (const std::optional<std::size_t> row = select_next_file(table, room)) {
    order.push_back(*row);
    room.description_bytes += table.descriptions[*row].description_length;
    place_row(table, *row);
    EXPECT_FALSE(table.is_waiting(*row));
    EXPECT_TRUE(table.descriptions[*row].description.empty());
  }
  // b (5, need 5); then c (4 + 1) over a (3 + 1); then a (3 + 1).
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_EQ(room.description_bytes, 8 + 6);
  EXPECT_EQ(table.waiting, 0);
}

}  // namespace
}  // namespace velm
