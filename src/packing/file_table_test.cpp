#include "packing/file_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/failing_allocations.h"

namespace velm {
namespace {

TEST(CreateFileTable, SizesTheArrays) {
  FileTable table;
  EXPECT_EQ(create_file_table(table, 3), TableArray::none);
  EXPECT_EQ(table.kb_units.size(), 3u);
  EXPECT_EQ(table.sector_units.size(), 3u);
  EXPECT_EQ(table.descriptions.size(), 3u);
  EXPECT_EQ(table.bytes.size(), 3u);
  EXPECT_EQ(table.modified.size(), 3u);
  EXPECT_EQ(table.identities.size(), 3u);
  EXPECT_EQ(table.waiting, 3);
}

TEST(CreateFileTable, MemoryFull) {
  constexpr std::size_t rows = 4;
  struct Case {
    TableArray failing;
    std::size_t bytes;  // of the array that fails
    int nth;            // of the arrays of that size
  };
  for (const Case& c : {Case{TableArray::kb_units, rows * sizeof(std::int64_t), 1},
                        Case{TableArray::sector_units, rows * sizeof(std::int64_t), 2},
                        Case{TableArray::descriptions, rows * sizeof(Description), 1},
                        Case{TableArray::bytes, rows * sizeof(std::uint64_t), 3},
                        Case{TableArray::identities, rows * sizeof(FileIdentity), 1}}) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    FileTable table;
    {
      const FailingAllocations failing(c.bytes, c.nth);
      EXPECT_EQ(create_file_table(table, rows), c.failing);
    }
    // Whatever was made before the failure is released again.
    EXPECT_EQ(table.kb_units.capacity(), 0u);
    EXPECT_EQ(table.sector_units.capacity(), 0u);
    EXPECT_EQ(table.descriptions.capacity(), 0u);
    EXPECT_EQ(table.bytes.capacity(), 0u);
    EXPECT_EQ(table.modified.capacity(), 0u);
    EXPECT_EQ(table.identities.capacity(), 0u);
  }
}

TEST(CreateFileTable, MoreRowsThanMemoryCanHold) {
  FileTable table;
  // 2^62 rows of 8 bytes are more than a vector can hold, so the failure is real and comes at the
  // first array.
  EXPECT_EQ(create_file_table(table, std::size_t{1} << 62), TableArray::kb_units);
  EXPECT_TRUE(table.kb_units.empty());
}

TEST(FileTable, RowsFromMeasuredFiles) {
  FileTable table;
  ASSERT_EQ(create_file_table(table, 3), TableArray::none);
  set_file_size(table, 0, 1025, {}, 1'700'000'000'123'456'789);
  set_file_missing(table, 1);
  set_file_size(table, 2, 0);
  set_description(table, 2, "E.TXT empty");
  // Row 0 has 1024 + 1 bytes, hence 2 units, and 2 * 512 + 1, hence 3. Row 2 is empty and gets 0
  // rather than -1, so it stays waiting.
  EXPECT_EQ(table.kb_units, (std::vector<std::int64_t>{2, -1, 0}));
  EXPECT_EQ(table.sector_units, (std::vector<std::int64_t>{3, -1, 0}));
  // The entry's 11 characters plus one.
  EXPECT_EQ(table.descriptions[2].description_length, 12);
  EXPECT_EQ(table.modified[0], 1'700'000'000'123'456'789);
  // Three rows less the missing one; placing row 0 then leaves only the empty file.
  EXPECT_EQ(table.waiting, 2);
  place_row(table, 0);
  EXPECT_FALSE(table.is_waiting(0));
  EXPECT_EQ(table.waiting, 1);
}

// Entries are kept in the table's texts: each as it was put, however many follow it and
// however long, and in a copy of the table once the table is gone.
TEST(FileTable, EntriesStayAsTheyWerePut) {
  std::optional<FileTable> table(std::in_place);
  ASSERT_EQ(create_file_table(*table, 3000), TableArray::none);
  const auto entry_of = [](std::size_t row) {
    return "F" + std::to_string(row) + ".DAT " + std::string(row == 7 ? 100'000 : row % 90, 'd');
  };
  for (std::size_t row = 0; row < 3000; ++row) {
    set_description(*table, row, entry_of(row));
  }
  const FileTable copy = *table;
  table.reset();
  for (std::size_t row = 0; row < 3000; ++row) {
    ASSERT_EQ(copy.descriptions[row].description, entry_of(row)) << row;
    EXPECT_EQ(copy.descriptions[row].description_length,
              static_cast<std::int64_t>(entry_of(row).size()) + 1);
  }
}

}  // namespace
}  // namespace velm
