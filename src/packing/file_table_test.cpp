/*
 * Exercises the table without a platform: first its creation, with forced and real shortage, then
 * rows on their way from measured to placed. Size columns and waiting count are checked side by
 * side, since a row that is missing or placed must change both.
 */
#include "packing/file_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_TRUE(table.paths.empty());
  EXPECT_EQ(table.waiting, 3);
}

TEST(CreateFileTable, MemoryFull) {
  for (const TableArray failing :
       {TableArray::kb_units, TableArray::sector_units, TableArray::descriptions, TableArray::bytes,
        TableArray::identities}) {
    SCOPED_TRACE(static_cast<int>(failing));
    FileTable table;
    EXPECT_EQ(create_file_table(table, 4, failing), failing);
    // Whatever was made before the failure is released again.
    EXPECT_EQ(table.kb_units.capacity(), 0u);
    EXPECT_EQ(table.sector_units.capacity(), 0u);
    EXPECT_EQ(table.descriptions.capacity(), 0u);
    EXPECT_EQ(table.bytes.capacity(), 0u);
    // With bytes forced to fail, modified is never tried, so its capacity is 0 from the start;
    // with identities it has been made and must be released.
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

}  // namespace
}  // namespace velm
