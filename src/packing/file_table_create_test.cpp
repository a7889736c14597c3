/*
 * Checks normal sizing, a forced failure at each array and a row count that cannot be met, using a
 * fake platform that collects the console text. The failure cases compare the exit code and the
 * exact message, then look at what the arrays still hold.
 */
#include "packing/file_table_create.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace velm {
namespace {

TEST(CreateFileTable, SizesTheArrays) {
  FakePlatform fake;
  RunState run;
  run.count = 3;
  EXPECT_EQ(create_file_table(run, fake), std::nullopt);
  EXPECT_EQ(run.table.kb_units.size(), 3u);
  EXPECT_EQ(run.table.sector_units.size(), 3u);
  EXPECT_EQ(run.table.descriptions.size(), 3u);
  EXPECT_EQ(run.remaining, 3);
  EXPECT_EQ(fake.console, "");
}

TEST(CreateFileTable, MemoryFull) {
  struct Case {
    const char* name;
    TableArray failing;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"kb_units", TableArray::kb_units, "\nSorry! Memory full.\n"},
      {"sector_units", TableArray::sector_units, "\nSorry Memory full.\n"},
      {"descriptions", TableArray::descriptions, "\nSorry Memory full.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    RunState run;
    run.count = 4;
    EXPECT_EQ(create_file_table(run, fake, c.failing), 1);
    EXPECT_EQ(fake.console, c.console);
    // Whatever was made before the failure is released again.
    EXPECT_EQ(run.table.kb_units.capacity(), 0u);
    // Capacity is checked rather than size, because a vector that was merely cleared has size 0
    // and still holds its memory.
    EXPECT_EQ(run.table.sector_units.capacity(), 0u);
    EXPECT_EQ(run.table.descriptions.capacity(), 0u);
  }
}

TEST(CreateFileTable, MoreRowsThanMemoryCanHold) {
  FakePlatform fake;
  RunState run;
  // 2^62 elements of 8 bytes would take 2^65 bytes, more than 64 bits can address, so the first
  // array fails without being told to.
  run.count = std::int64_t{1} << 62;
  EXPECT_EQ(create_file_table(run, fake), 1);
  EXPECT_EQ(fake.console, "\nSorry! Memory full.\n");
  EXPECT_TRUE(run.table.kb_units.empty());
}

}  // namespace
}  // namespace velm
