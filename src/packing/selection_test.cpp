#include "packing/selection.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "file_rows.h"

namespace velm {
namespace {

// An entry whose description_length is `length`.
std::string entry_of(std::size_t length) { return std::string(length - 1, 'd'); }

// A file of `units` 512-byte units.
FileRow sectors(const char* path, std::int64_t units, std::string entry = "") {
  return {path, units * 512, std::move(entry)};
}

struct SelectionCase {
  const char* name;
  std::vector<FileRow> rows;
  std::int64_t description_bytes;
  bool cluster_is_512;
  std::int64_t free_clusters;
  std::int64_t chosen;        // -1: nothing fits
  std::uint64_t last_unused;  // checked when nothing fits
  std::int64_t description_bytes_after;
  std::string list;  // the target's DESCRIPT.ION afterwards; "" = none
};

TEST(SelectNextFile, Table) {
  const std::string e20 = entry_of(20);
  const std::string e400 = entry_of(400);
  const std::vector<SelectionCase> cases = {
      {"largest that fits, no overhead",
       {sectors("a", 5), sectors("b", 20), sectors("c", 8)},
       0,
       true,
       10,
       2,
       0,
       0,
       ""},
      {"10/11/10 with 600 bytes of list: the third row",
       {sectors("a", 10), sectors("b", 11), sectors("c", 10)},
       600,
       true,
       100,
       2,
       0,
       600,
       ""},
      {"10/9 with 600 bytes of list: the 9-unit file",
       {sectors("a", 10), sectors("b", 9)},
       600,
       true,
       100,
       1,
       0,
       600,
       ""},
      {"the whole projected list is charged, not its growth",
       {sectors("a", 10)},
       600,
       true,
       11,
       -1,
       11 * 512,
       600,
       ""},
      {"equal need: the later 11-unit file over the 10-unit file with an entry",
       {sectors("a", 10, e20), sectors("b", 11)},
       0,
       true,
       100,
       1,
       0,
       0,
       ""},
      {"equal size, no overhead: the earliest row",
       {sectors("a", 10), sectors("b", 10)},
       0,
       true,
       100,
       0,
       0,
       0,
       ""},
      {"equal size with overhead: the later row",
       {sectors("a", 10), sectors("b", 10)},
       1,
       true,
       100,
       1,
       0,
       1,
       ""},
      {"equal size, the later one with an entry replaces the earlier",
       {sectors("a", 10), sectors("b", 10, e20)},
       0,
       true,
       100,
       1,
       0,
       20,
       e20 + "\r\n"},
      {"equal size, the earlier one with an entry stays picked",
       {sectors("a", 10, e20), sectors("b", 10)},
       0,
       true,
       100,
       0,
       0,
       20,
       e20 + "\r\n"},
      {"an exact fit is taken", {sectors("a", 100)}, 0, true, 100, 0, 0, 0, ""},
      {"one unit over is refused", {sectors("a", 100)}, 0, true, 99, -1, 99 * 512, 0, ""},
      {"a 0-byte file fits on a full disk", {{"empty", 0, ""}}, 0, true, 0, 0, 0, 0, ""},
      {"a 0-byte file with an entry does not", {{"empty", 0, e20}}, 0, true, 0, -1, 0, 0, ""},
      {"513 bytes on 512-byte clusters cost 2", {{"odd", 513, ""}}, 0, true, 1, -1, 512, 0, ""},
      {"513 bytes on 512-byte clusters fit in 2", {{"odd", 513, ""}}, 0, true, 2, 0, 0, 0, ""},
      {"513 bytes on 1024-byte clusters cost 1", {{"odd", 513, ""}}, 0, false, 1, 0, 0, 0, ""},
      {"1024-byte clusters read the kb column",
       {{"a", 1500, ""}, {"b", 2000, ""}},
       0,
       false,
       10,
       0,
       0,
       0,
       ""},
      {"512-byte clusters read the sector column",
       {{"a", 1500, ""}, {"b", 2000, ""}},
       0,
       true,
       10,
       1,
       0,
       0,
       ""},
      {"t = 700 gives extra 2: 1 + 2 does not fit in 2",
       {sectors("a", 1, e400)},
       300,
       true,
       2,
       -1,
       2 * 512,
       300,
       ""},
      {"t = 700 gives extra 2: 1 + 2 fits in 3",
       {sectors("a", 1, e400)},
       300,
       true,
       3,
       0,
       0,
       700,
       e400 + "\r\n"},
      {"rows not found are never chosen",
       {{"gone", -1, ""}, {"small", 100, ""}},
       0,
       false,
       5,
       1,
       0,
       0,
       ""},
      {"no waiting rows: last_unused from the free clusters",
       {{"gone", -1, ""}, {"lost", -1, ""}},
       0,
       false,
       37,
       -1,
       37 * 1024,
       0,
       ""},
      {"an empty table", {}, 0, true, 2847, -1, 2847 * 512, 0, ""},
      {"unused bytes beyond 32 bits", {}, 0, false, 5000000, -1, 5120000000u, 0, ""},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.add_floppy('A', "/mnt/a", c.cluster_is_512 ? 512 : 1024, 2847);
    RunState run = make_run(c.rows);
    run.description_bytes = c.description_bytes;
    run.last_unused = 12345;
    std::int64_t chosen = 99;

    const bool found = select_next_file(run, platform, c.cluster_is_512, c.free_clusters, chosen);

    EXPECT_EQ(found, c.chosen >= 0);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(run.last_unused, c.chosen >= 0 ? 12345u : c.last_unused);
    EXPECT_EQ(run.description_bytes, c.description_bytes_after);
    EXPECT_EQ(platform.contents("/mnt/a/DESCRIPT.ION").value_or(""), c.list);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      const bool placed = static_cast<std::int64_t>(row) == c.chosen || c.rows[row].bytes < 0;
      EXPECT_EQ(run.table.kb_units[row] == -1, placed) << "row " << row;
      EXPECT_EQ(run.table.sector_units[row] == -1, placed) << "row " << row;
      if (static_cast<std::int64_t>(row) == c.chosen) {
        EXPECT_EQ(run.table.descriptions[row].description_length, 0);
        EXPECT_TRUE(run.table.descriptions[row].description.empty());
      } else if (c.rows[row].bytes >= 0 && !c.rows[row].entry.empty()) {
        EXPECT_EQ(run.table.descriptions[row].description, c.rows[row].entry);
      }
    }
  }
}

// Successive calls place the files one by one and the list grows with them.
TEST(SelectNextFile, PlacesEachFileOnceAndAccumulatesTheList) {
  FakePlatform platform;
  platform.add_floppy('B', "/mnt/b", 512, 2847);
  RunState run =
      make_run({sectors("a", 3, "A one"), sectors("b", 5), sectors("c", 4, "C three")}, 2);
  std::vector<std::int64_t> order;
  std::int64_t chosen = 0;
  while (select_next_file(run, platform, true, 100, chosen)) {
    order.push_back(chosen);
  }
  // b (5, need 5); then c (4 + 1) over a (3 + 1); then a (3 + 1).
  EXPECT_EQ(order, (std::vector<std::int64_t>{1, 2, 0}));
  EXPECT_EQ(run.description_bytes, 8 + 6);
  EXPECT_EQ(platform.contents("/mnt/b/DESCRIPT.ION"), "C three\r\nA one\r\n");
  EXPECT_EQ(run.last_unused, 100u * 512);
}

// A failed append loses the line only: the row is placed and its bytes counted.
TEST(SelectNextFile, FailedAppendStillPlacesAndCounts) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 512, 2847);
  platform.unappendable.insert("/mnt/a/DESCRIPT.ION");
  RunState run = make_run({sectors("a", 3, "A one")});
  std::int64_t chosen = -1;
  EXPECT_TRUE(select_next_file(run, platform, true, 100, chosen));
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(run.description_bytes, 6);
  EXPECT_EQ(run.table.sector_units[0], -1);
  EXPECT_FALSE(platform.contents("/mnt/a/DESCRIPT.ION"));
}

}  // namespace
}  // namespace velm
