/*
 * Builds file tables from short row descriptions and holds the expected results of the packing
 * rule as plain data. A case gives sizes and entry lengths in its rows; table_of turns them into a
 * table with the same row numbers, so a case's chosen can be compared directly with the index of a
 * table row. The rule itself is not run here.
 */
#include "support/selection_cases.h"

#include <new>
#include <string>

namespace velm {

Row sectors(std::int64_t units, std::int64_t entry_length) { return {units * 512, entry_length}; }

// Any creation result but none ends in std::bad_alloc, so the rows are filled in only after the
// table has been created for all of them.
FileTable table_of(const std::vector<Row>& rows) {
  FileTable table;
  if (create_file_table(table, rows.size()) != TableArray::none) {
    throw std::bad_alloc();
  }
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Tested before the cast below, which would turn -1 into a size near 2^64. The entry_length of
    // such a row is ignored.
    if (rows[row].bytes < 0) {
      set_file_missing(table, row);
      continue;
    }
    set_file_size(table, row, static_cast<std::uint64_t>(rows[row].bytes));
    // The text is one byte shorter than entry_length: 20 passes 19 letters, 1 an empty text. A 0
    // must stay out, since -1 cast to std::size_t would ask for an impossibly long string.
    if (rows[row].entry_length > 0) {
      set_description(table, row,
                      std::string(static_cast<std::size_t>(rows[row].entry_length - 1), 'd'));
    }
  }
  return table;
}

// The list is built once, on the first call, and lives until the program ends, so references to
// its cases stay valid.
const std::vector<SelectionCase>& selection_cases() {
  // Fields left out keep their defaults: 512-byte clusters, no free clusters, nothing chosen. List
  // bytes are rounded up to whole clusters: 600 bytes cost 2, so a 10-unit file needs 12 and is
  // refused with 11 free. A 20-byte entry costs 1, which makes 10 units with an entry equal to 11
  // without. File sizes round up too: 1500 and 2000 bytes tie at 2 clusters of 1024, but take 3
  // and 4 of 512.
  static const std::vector<SelectionCase> cases = {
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
  return cases;
}

}  // namespace velm
