#include "packing/flat_picker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "packing/packing_key.h"
#include "packing/selection.h"
#include "support/selection_cases.h"

namespace velm {
namespace {

std::int64_t own_units(const FileTable& table, std::size_t row, std::uint64_t unit) {
  return unit == small_unit ? table.sector_units[row] : table.kb_units[row];
}

// The plan and the linear pass on a copy of the same table, pick after
// pick: every pick must be the same row.
class SideBySide {
 public:
  explicit SideBySide(const FileTable& table)
      : table_(table), reference_(table), passed_over_(table.rows(), false), plan_(table_) {}

  std::optional<std::size_t> next(const Room& room) {
    const std::optional<std::size_t> expected = select_next_file(reference_, room, passed_over_);
    const std::optional<std::size_t> picked = plan_.next(room);
    EXPECT_EQ(picked, expected);
    return picked;
  }
  // Places the row and updates the room as the disk loop would.
  void place(std::size_t row, Room& room) {
    room.description_bytes += reference_.descriptions[row].description_length;
    room.free_clusters -= own_units(reference_, row, room.unit);
    place_row(reference_, row);
    plan_.place(row);
    EXPECT_EQ(plan_.waiting(), reference_.waiting);
  }
  void pass_over(std::size_t row) {
    passed_over_[row] = true;
    plan_.pass_over(row);
  }
  void start_disk() {
    passed_over_.assign(passed_over_.size(), false);
    plan_.start_disk();
  }
  const FlatPicker& plan() const { return plan_; }

 private:
  FileTable table_;
  FileTable reference_;
  std::vector<bool> passed_over_;
  FlatPicker plan_;
};

// Every case of the rule: the first pick is the case's, and every pick
// after it as the disk fills is the linear pass's.
TEST(FlatPicker, PicksAsTheLinearPassOnTheRuleCases) {
  for (const SelectionCase& c : selection_cases()) {
    SCOPED_TRACE(c.name);
    FileTable table = table_of(c.rows);
    FlatPicker plan(table);
    Room room{c.unit, c.free_clusters, c.description_bytes};
    EXPECT_EQ(plan.next(room), c.chosen);

    SideBySide both(table_of(c.rows));
    while (const std::optional<std::size_t> row = both.next(room)) {
      both.place(*row, room);
    }
  }
}

// A row passed over is left out until the next disk; waiting() still
// counts it, and a passed-over row placed after all does not come back.
TEST(FlatPicker, PassedOverRowsComeBackOnTheNextDisk) {
  FileTable table = table_of({sectors(5), sectors(20), sectors(8), sectors(8)});
  FlatPicker plan(table);
  Room room{512, 10, 0};
  plan.pass_over(3);  // before the first pick too
  EXPECT_EQ(plan.next(room), 2u);
  plan.pass_over(2);
  plan.pass_over(2);
  EXPECT_EQ(plan.next(room), 0u);
  plan.pass_over(0);
  EXPECT_EQ(plan.next(room), std::nullopt);  // 20 does not fit
  EXPECT_EQ(plan.waiting(), 4);

  plan.start_disk();
  EXPECT_EQ(plan.next(room), 2u);
  plan.pass_over(2);
  plan.place(2);
  EXPECT_EQ(plan.waiting(), 3);
  EXPECT_FALSE(table.is_waiting(2));
  plan.start_disk();
  EXPECT_EQ(plan.next(room), 3u);
  room.free_clusters = 100;
  EXPECT_EQ(plan.next(room), 1u);
}

// A row whose copy was refused is still waiting when the disk is finished:
// the next disk offers it again while it is the rule's pick there, and
// otherwise the rule's pick, the refused row counted as waiting.
TEST(FlatPicker, ARowLeftWaitingAtTheEndOfADiskWaitsForTheNext) {
  const FileTable table = table_of({sectors(30, 100), sectors(10), sectors(40)});
  SideBySide both(table);
  Room first{512, 45, 0};
  EXPECT_EQ(both.next(first), 2u);
  both.start_disk();

  Room smaller{512, 35, 0};
  EXPECT_EQ(both.next(smaller), 0u);
  both.place(0, smaller);
  EXPECT_EQ(both.plan().waiting(), 2);
  both.start_disk();

  Room larger{1024, 2847, 0};
  EXPECT_EQ(both.next(larger), 2u);
  both.place(2, larger);
  EXPECT_EQ(both.next(larger), 1u);
}

TEST(FlatPicker, WaitingCountsTheRowsFoundAndNotPlaced) {
  FileTable table = table_of({sectors(1), {-1, 0}, sectors(2), sectors(3)});
  FlatPicker plan(table);
  EXPECT_EQ(plan.waiting(), 3);
  plan.pass_over(0);
  EXPECT_EQ(plan.waiting(), 3);
  plan.place(2);
  plan.place(2);
  plan.place(1);
  EXPECT_EQ(plan.waiting(), 2);
  EXPECT_EQ(table.waiting, 2);
  plan.place(0);
  plan.start_disk();
  EXPECT_EQ(plan.waiting(), 1);
  const Room room{512, 100, 0};
  EXPECT_EQ(plan.next(room), 3u);
  plan.place(3);
  EXPECT_EQ(plan.waiting(), 0);
  EXPECT_EQ(table.waiting, 0);
  EXPECT_EQ(plan.next(room), std::nullopt);
}

struct CountRow {
  std::int64_t units = 0;         // both size columns
  std::int64_t entry_length = 0;  // set as is: no entry text is made
};

struct HugeCase {
  const char* name;
  std::vector<CountRow> rows{};
  std::int64_t free_clusters = max_count;
  std::int64_t description_bytes = 0;
  std::optional<std::size_t> chosen{};
  bool linear_pass_defined = true;  // false: the linear pass would overflow
};

// Counts at the limits of 64 bits, 512-byte units.
TEST(FlatPicker, ClampsSizesEntriesAndFreeClustersAtTheLimits) {
  constexpr std::int64_t max = max_count;
  const std::vector<HugeCase> cases = {
      {.name = "the largest size fits the largest disk", .rows = {{max}, {5}}, .chosen = 0},
      {.name = "the largest size with an entry is never picked",
       .rows = {{max, 1}, {5}},
       .chosen = 1,
       .linear_pass_defined = false},
      {.name = "size and the entry's whole units beyond any count",
       .rows = {{max - 3, 5 * 512}, {7, 1}},
       .chosen = 1,
       .linear_pass_defined = false},
      {.name = "the longest entry alone fits when rounded up",
       .rows = {{0, max}},
       .free_clusters = max / 512 + 1,
       .chosen = 0},
      {.name = "the longest entry alone, a cluster short",
       .rows = {{0, max}},
       .free_clusters = max / 512},
      {.name = "sizes near half the largest count, entries, the largest disk",
       .rows = {{max / 2, 0}, {max / 2 - 1, 600}, {max / 4, 100}, {max / 2, 511}},
       .chosen = 3},
      {.name = "a list near the largest count",
       .rows = {{1, 1000}, {2}},
       .description_bytes = max - 1000,
       .chosen = 1},
      {.name = "negative free clusters", .rows = {{0}}, .free_clusters = -1},
  };
  for (const HugeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileTable table;
    ASSERT_EQ(create_file_table(table, c.rows.size()), TableArray::none);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      table.sector_units[row] = c.rows[row].units;
      table.kb_units[row] = c.rows[row].units;
      table.descriptions[row].description_length = c.rows[row].entry_length;
    }
    const Room room{512, c.free_clusters, c.description_bytes};
    if (c.linear_pass_defined) {
      EXPECT_EQ(select_next_file(table, room), c.chosen);
    }
    FlatPicker plan(table);
    EXPECT_EQ(plan.next(room), c.chosen);
  }
}

// Random tables, disks and rooms, entries of every length, rows passed
// over and copies refused: the same row as the linear pass every time.
TEST(FlatPicker, PicksAsTheLinearPassOnRandomRuns) {
  std::mt19937_64 random(20240611);
  auto uniform = [&random](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  constexpr int runs = 300;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    const auto count = static_cast<std::size_t>(uniform(0, 60));
    const std::int64_t largest = uniform(0, 3) == 0 ? 8 * 512 : 300 * 1024;
    const std::int64_t longest_entry = std::vector<std::int64_t>{0, 40, 600, 3000}[uniform(0, 3)];
    FileTable table;
    ASSERT_EQ(create_file_table(table, count), TableArray::none);
    for (std::size_t row = 0; row < count; ++row) {
      if (uniform(0, 9) == 0) {
        set_file_missing(table, row);
        continue;
      }
      set_file_size(table, row, static_cast<std::uint64_t>(uniform(0, largest)));
      if (longest_entry != 0 && uniform(0, 2) != 0) {
        set_description(table, row,
                        std::string(static_cast<std::size_t>(uniform(0, longest_entry)), 'd'));
      }
    }
    SideBySide both(table);
    for (int disk = 0; disk < 40 && both.plan().waiting() != 0; ++disk) {
      const std::int64_t listed = uniform(0, 1) == 0 ? 0 : uniform(0, 700);
      Room room{uniform(0, 1) == 0 ? small_unit : large_unit, uniform(0, 2000), listed};
      while (const std::optional<std::size_t> row = both.next(room)) {
        const std::int64_t action = uniform(0, 19);
        if (action == 0) {
          break;  // refused: it waits for the next disk
        }
        if (action <= 3) {
          both.pass_over(*row);
        } else if (action == 4) {
          room.free_clusters = uniform(0, room.free_clusters);
        } else {
          both.place(*row, room);
        }
      }
      both.start_disk();
    }
  }
}

// Beside the table, under 64 bytes a row, with every row passed over and
// the index made again for the other unit.
TEST(FlatPicker, HoldsUnder64BytesARow) {
  constexpr std::size_t rows = 100000;
  constexpr std::size_t bytes_per_row = 64;
  FileTable table;
  ASSERT_EQ(create_file_table(table, rows), TableArray::none);
  for (std::size_t row = 0; row < rows; ++row) {
    set_file_size(table, row, row * 7919 % 65536);
    set_description(table, row, "an entry");
  }
  FlatPicker plan(table);
  EXPECT_TRUE(plan.next({512, 2847, 0}).has_value());
  for (std::size_t row = 0; row < rows; ++row) {
    plan.pass_over(row);
  }
  EXPECT_EQ(plan.next({512, 2847, 0}), std::nullopt);
  EXPECT_EQ(plan.next({1024, 1423, 0}), std::nullopt);
  EXPECT_LT(plan.memory_bytes(), rows * bytes_per_row);
  plan.start_disk();
  EXPECT_TRUE(plan.next({1024, 1423, 0}).has_value());
}

}  // namespace
}  // namespace velm
