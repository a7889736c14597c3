// Whole runs of the packing rule, as the disk loop drives it: pick, place,
// the file's units off the free clusters and its entry onto the list, a
// new disk when nothing fits. The picker against the linear pass on
// the same tables; at 1,000,000 rows the plan alone (the linear pass would
// take hours). Counters: picks (nothing fitting at the end of a disk
// included), disks, time per pick, and for the plan the bytes it holds per
// row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "packing/flat_picker.h"
#include "packing/selection.h"
#include "pick_totals.h"

namespace {

constexpr std::int64_t floppy_clusters = 2847;  // a 1440 KB floppy, 512-byte clusters
constexpr std::int64_t smallest_file = 100;
constexpr std::int64_t largest_file = 64 * 1024;
constexpr std::int64_t equal_file = 32 * 1024;
constexpr std::int64_t shortest_entry = 20;  // description_length
constexpr std::int64_t longest_entry = 120;
// Two 512-byte clusters exactly, so in one_unit_steps each file placed grows the list by two whole
// clusters while the file sizes differ by one.
constexpr std::int64_t two_clusters_entry = 1024;
constexpr std::uint64_t seed = 1440;
constexpr std::int64_t linear_pass_rows = 100000;

// The first three orders share the same drawn sizes and differ only in how the rows are arranged;
// the last two draw no sizes at all.
enum class Order { random, ascending, descending, equal, one_unit_steps };
enum class Disks { floppies, one_for_all };

struct Workload {
  const char* name;
  Order order = Order::random;
  bool entries = false;
  Disks disks = Disks::floppies;
};

// The seed is fixed, so plan_run and linear_run get identical tables for the same workload and row
// count, and their pick counts can be compared.
velm::FileTable make_table(std::int64_t rows, const Workload& w) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int64_t> file_bytes(smallest_file, largest_file);
  std::uniform_int_distribution<std::int64_t> entry_length(shortest_entry, longest_entry);
  std::vector<std::int64_t> bytes(static_cast<std::size_t>(rows));
  for (std::int64_t i = 0; i < rows; ++i) {
    // In one_unit_steps the sizes fall row by row: with 10000 rows, from 5,120,000 bytes in row 0
    // to 512 in the last.
    bytes[static_cast<std::size_t>(i)] = w.order == Order::equal            ? equal_file
                                         : w.order == Order::one_unit_steps ? (rows - i) * 512
                                                                            : file_bytes(random);
  }
  // Sorting comes before the table is filled, so row order is size order; entry lengths are drawn
  // afterwards and stay unsorted.
  if (w.order == Order::ascending) {
    std::sort(bytes.begin(), bytes.end());
  } else if (w.order == Order::descending) {
    std::sort(bytes.rbegin(), bytes.rend());
  }
  velm::FileTable table;
  velm::create_file_table(table, static_cast<std::size_t>(rows));
  for (std::size_t row = 0; row < bytes.size(); ++row) {
    velm::set_file_size(table, row, static_cast<std::uint64_t>(bytes[row]));
    // one_unit_steps gets its entries whatever the entries flag says. A length of 0 leaves the row
    // without a description.
    const std::int64_t length = w.order == Order::one_unit_steps ? two_clusters_entry
                                : w.entries                      ? entry_length(random)
                                                                 : 0;
    if (length != 0) {
      velm::set_description(table, row, std::string(static_cast<std::size_t>(length - 1), 'd'));
    }
  }
  return table;
}

// Room for every file and its whole list at once.
std::int64_t clusters_for_all(const velm::FileTable& table) {
  std::int64_t units = 0;
  std::int64_t list_bytes = 0;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    units += table.sector_units[row];
    list_bytes += table.descriptions[row].description_length;
  }
  // The division rounds down and the 1 covers the remainder: 1000 bytes of list give 1 + 1 = 2
  // clusters. An exact multiple, or no list, leaves one cluster spare.
  return units + list_bytes / 512 + 1;
}

// Gives the linear pass the same interface as the plan, so run() can drive either. It keeps
// nothing of its own between picks: placing a row changes the referenced table, which is why a new
// disk needs no work here.
struct LinearPass {
  velm::FileTable& table;
  std::optional<std::size_t> next(const velm::Room& room) {
    return velm::select_next_file(table, room);
  }
  void place(std::size_t row) { velm::place_row(table, row); }
  void start_disk() {}
  std::int64_t waiting() const { return table.waiting; }
};

using velm::bench::report;
using velm::bench::Totals;

// The table must be the one the picker works on, since the row numbers it returns index into it.
// Placing uses the picker's rows up, so another run needs a fresh copy.
template <typename Picker>
Totals run(const velm::FileTable& table, std::int64_t capacity, Picker& picker) {
  // The first disk counts from the start. Two files that each need a disk of their own make 2
  // disks and 3 picks, the middle pick finding nothing.
  Totals totals{0, 1};
  velm::Room room{velm::small_unit, capacity, 0};
  while (picker.waiting() != 0) {
    ++totals.picks;
    const std::optional<std::size_t> row = picker.next(room);
    if (!row) {
      // Without this exit, a file too big for a blank disk would keep waiting() above zero and the
      // loop would start new disks forever.
      if (room.free_clusters == capacity && room.description_bytes == 0) {
        break;  // not even an empty disk takes what is left
      }
      ++totals.disks;
      room = {velm::small_unit, capacity, 0};
      picker.start_disk();
      continue;
    }
    room.free_clusters -= table.sector_units[*row];
    // The list's bytes are kept apart from the free clusters, not deducted from them; the picker
    // receives both figures in the room.
    room.description_bytes += table.descriptions[*row].description_length;
    picker.place(*row);
  }
  return totals;
}

void plan_run(benchmark::State& state, const Workload& w) {
  const velm::FileTable original = make_table(state.range(0), w);
  const std::int64_t capacity =
      w.disks == Disks::floppies ? floppy_clusters : clusters_for_all(original);
  Totals totals;
  std::size_t memory = 0;
  velm::FileTable table;
  for (auto _ : state) {
    state.PauseTiming();
    table = original;  // frees the last run's table here, not timed
    state.ResumeTiming();
    // Built inside the timed part, so the time per pick includes a share of setting up the plan.
    velm::FlatPicker plan(table);
    totals = run(table, capacity, plan);
    memory = plan.memory_bytes();
  }
  report(state, totals);
  state.counters["bytes_per_row"] =
      static_cast<double>(memory) / static_cast<double>(state.range(0));
}

void linear_run(benchmark::State& state, const Workload& w) {
  const velm::FileTable original = make_table(state.range(0), w);
  const std::int64_t capacity =
      w.disks == Disks::floppies ? floppy_clusters : clusters_for_all(original);
  Totals totals;
  velm::FileTable table;
  for (auto _ : state) {
    state.PauseTiming();
    table = original;  // frees the last run's table here, not timed
    state.ResumeTiming();
    LinearPass pass{table};
    totals = run(table, capacity, pass);
  }
  report(state, totals);
}

const Workload workloads[] = {
    {.name = "random/floppies"},
    {.name = "random/one_disk", .disks = Disks::one_for_all},
    {.name = "random_entries/floppies", .entries = true},
    {.name = "random_entries/one_disk", .entries = true, .disks = Disks::one_for_all},
    {.name = "ascending/floppies", .order = Order::ascending},
    {.name = "descending/floppies", .order = Order::descending},
    {.name = "equal/floppies", .order = Order::equal},
    {.name = "ascending_entries/floppies", .order = Order::ascending, .entries = true},
    {.name = "descending_entries/floppies", .order = Order::descending, .entries = true},
    {.name = "equal_entries/floppies", .order = Order::equal, .entries = true},
    {.name = "one_unit_steps_two_clusters/one_disk",
     .order = Order::one_unit_steps,
     .disks = Disks::one_for_all},
};

// The initialiser runs at program start and registers the benchmarks before main; workloads stands
// above it so that it is already initialised.
[[maybe_unused]] const bool registered = [] {
  for (const Workload& w : workloads) {
    // The multiplier has to be set before the range, which uses it at once: this gives 10000,
    // 100000 and 1000000 rows, while the linear pass stops at 100000.
    benchmark::RegisterBenchmark((std::string("plan/") + w.name).c_str(), plan_run, w)
        ->RangeMultiplier(10)
        ->Range(10000, 1000000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("linear_pass/") + w.name).c_str(), linear_run, w)
        ->RangeMultiplier(10)
        ->Range(10000, linear_pass_rows)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
