#include "packing/selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/selection_cases.h"

namespace velm {
namespace {

TEST(SelectNextFile, Table) {
  for (const SelectionCase& c : selection_cases()) {
    SCOPED_TRACE(c.name);
    const FileTable table = table_of(c.rows);
    const Room room{c.unit, c.free_clusters, c.description_bytes};
    EXPECT_EQ(select_next_file(table, room), c.chosen);
    if (!c.chosen) {
      EXPECT_EQ(unused_bytes(room), c.last_unused);
    }
  }
}

// Rows passed over are left out as if placed; the rest of the rule is
// unchanged.
TEST(SelectNextFile, PassedOverRowsAreLeftOut) {
  const FileTable table = table_of({sectors(5), sectors(20), sectors(8)});
  const Room room{512, 10, 0};
  EXPECT_EQ(select_next_file(table, room, {false, false, true}), 0u);
  EXPECT_EQ(select_next_file(table, room, {true, false, true}), std::nullopt);
  // A mask shorter than the table leaves the rows beyond its end in.
  EXPECT_EQ(select_next_file(table, room, {true}), 2u);
  EXPECT_EQ(select_next_file(table, room, {}), 2u);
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
