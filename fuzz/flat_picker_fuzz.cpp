// The picker against the linear pass, side by side over whole runs:
// random tables (sizes in several shapes and orders, entries of every
// length, rows not found), disks of either unit, rooms that shrink as the
// files go on or jump anywhere, rows passed over, copies refused, counts
// up to 2^62. Every pick must be the same row, and waiting() the count of
// rows found and not yet placed.
//
// The input chooses the shapes and seeds a generator for the rest. Each
// input drives one run of at most VELM_FUZZ_PICKS picks (from the
// environment; 2000 when unset); at exit the target prints how many picks
// it compared in all.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "packing/flat_picker.h"
#include "packing/selection.h"
#include "pick_count.h"

namespace {

constexpr std::int64_t floppy_clusters = 2847;
// Sizes, entries and list bytes stay below these in the widest shapes, so
// that the linear pass never overflows (its need is a plain sum).
constexpr std::int64_t largest_units = std::int64_t{1} << 62;
constexpr std::int64_t longest_entry = std::int64_t{1} << 60;
constexpr std::int64_t longest_list = std::int64_t{1} << 61;
// Disks in a row on which nothing could be picked before the run stops.
constexpr int fruitless_disks = 3;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

velm::fuzz::PickCount picks{"flat_picker"};
using velm::fuzz::pick_budget;

enum class Sizes { tiny, floppy, wide, huge };
enum class Order { as_drawn, ascending, descending, equal, one_unit_steps };
enum class Entries { none, short_ones, near_a_unit, whole_units, long_ones, huge };
enum class Rooms { floppy, random, tight, huge };

struct Shape {
  Sizes sizes;
  Order order;
  Entries entries;
  Rooms rooms;
  int units;  // 0: 512 bytes, 1: 1024, 2: either per disk
  int pass_over_percent;
  int refuse_percent;
  int requery_percent;
  bool listed_at_start;  // disks start with list bytes counted
};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}
  std::int64_t operator()(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }
  bool percent(int p) { return (*this)(0, 99) < p; }

 private:
  std::mt19937_64 random_;
};

std::int64_t entry_length(Entries entries, Generator& g) {
  switch (entries) {
    case Entries::none:
      return 0;
    case Entries::short_ones:
      return g(0, 3) == 0 ? 0 : g(1, 121);
    case Entries::near_a_unit:
      return g(0, 3) == 0 ? 0 : g(500, 1100);
    case Entries::whole_units:
      return g(0, 3) * 512 + g(-1, 1) + 1;
    case Entries::long_ones:
      return g(0, 5000);
    case Entries::huge:
      return g(0, 1) == 0 ? g(0, 2000) : g(0, longest_entry);
  }
  return 0;
}

void fill_sizes(velm::FileTable& table, const Shape& shape, Generator& g) {
  const std::size_t rows = table.rows();
  std::vector<std::int64_t> bytes(rows);
  for (std::int64_t& b : bytes) {
    switch (shape.sizes) {
      case Sizes::tiny:
        b = g(0, 4 * 512);
        break;
      case Sizes::floppy:
        b = g(100, 65536);
        break;
      case Sizes::wide:
        b = g(0, std::int64_t{1} << 40);
        break;
      case Sizes::huge:
        b = g(0, 1) == 0 ? g(0, 1 << 20) : g(0, largest_units);
        break;
    }
  }
  if (shape.order == Order::ascending) {
    std::sort(bytes.begin(), bytes.end());
  } else if (shape.order == Order::descending) {
    std::sort(bytes.rbegin(), bytes.rend());
  } else if (shape.order == Order::equal) {
    std::fill(bytes.begin(), bytes.end(), bytes.empty() ? 0 : bytes[0]);
  } else if (shape.order == Order::one_unit_steps) {
    for (std::size_t row = 0; row < rows; ++row) {
      bytes[row] = static_cast<std::int64_t>(rows - row) * 1024;
    }
  }
  for (std::size_t row = 0; row < rows; ++row) {
    if (g(0, 15) == 0) {
      velm::set_file_missing(table, row);
      continue;
    }
    if (shape.sizes == Sizes::huge) {
      // The two columns apart, up to 2^62 units each.
      table.sector_units[row] = bytes[row];
      table.kb_units[row] = g(0, 1) == 0 ? bytes[row] / 2 : g(0, largest_units);
    } else {
      velm::set_file_size(table, row, static_cast<std::uint64_t>(bytes[row]));
    }
    const std::int64_t length = entry_length(shape.entries, g);
    if (length > 0) {
      if (length < 4096) {
        velm::set_description(table, row, std::string(static_cast<std::size_t>(length - 1), 'd'));
      }
      table.descriptions[row].description_length = length;
    }
  }
}

std::int64_t free_clusters(Rooms rooms, Generator& g) {
  switch (rooms) {
    case Rooms::floppy:
      return floppy_clusters;
    case Rooms::random:
      return g(0, 20000);
    case Rooms::tight:
      return g(0, 300);
    case Rooms::huge:
      return g(0, 2) == 0 ? velm::max_count - g(0, 1000) : g(0, velm::max_count);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Shape shape{
      .sizes = static_cast<Sizes>(in.ConsumeIntegralInRange(0, 3)),
      .order = static_cast<Order>(in.ConsumeIntegralInRange(0, 4)),
      .entries = static_cast<Entries>(in.ConsumeIntegralInRange(0, 5)),
      .rooms = static_cast<Rooms>(in.ConsumeIntegralInRange(0, 3)),
      .units = in.ConsumeIntegralInRange(0, 2),
      .pass_over_percent = in.ConsumeIntegralInRange(0, 30),
      .refuse_percent = in.ConsumeIntegralInRange(0, 10),
      .requery_percent = in.ConsumeIntegralInRange(0, 20),
      .listed_at_start = in.ConsumeBool(),
  };
  const std::size_t rows = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, 1000)
                                            : in.ConsumeIntegralInRange<std::size_t>(0, 64);
  Generator g(in.ConsumeIntegral<std::uint64_t>());

  velm::FileTable table;
  if (velm::create_file_table(table, rows) != velm::TableArray::none) {
    return 0;
  }
  fill_sizes(table, shape, g);
  velm::FlatPicker plan(table);
  // Rows found and not yet placed, counted here apart from the table.
  std::int64_t waiting = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    waiting += table.is_waiting(row) ? 1 : 0;
  }
  std::vector<bool> passed_over(rows, false);
  const bool huge_counts = shape.sizes == Sizes::huge || shape.entries == Entries::huge;
  const std::int64_t budget = pick_budget();

  std::int64_t picked = 0;
  int fruitless = 0;
  while (plan.waiting() != 0 && picked < budget && fruitless < fruitless_disks) {
    const bool small = shape.units == 0 || (shape.units == 2 && g(0, 1) == 0);
    velm::Room room{small ? velm::small_unit : velm::large_unit, free_clusters(shape.rooms, g),
                    shape.listed_at_start ? (huge_counts ? g(0, longest_entry) : g(0, 3000)) : 0};
    bool placed_any = false;
    while (picked < budget) {
      const std::optional<std::size_t> expected = velm::select_next_file(table, room, passed_over);
      const std::optional<std::size_t> row = plan.next(room);
      ++picked;
      ++picks.compared;
      require(row == expected);
      require(plan.waiting() == waiting);
      if (!row) {
        break;
      }
      if (g.percent(shape.refuse_percent)) {
        break;  // the copy was refused: the row waits for the next disk
      }
      if (g.percent(shape.pass_over_percent)) {
        passed_over[*row] = true;
        plan.pass_over(*row);
        continue;
      }
      if (g.percent(shape.requery_percent)) {
        room.free_clusters = g(0, room.free_clusters);
        continue;
      }
      const std::int64_t own = small ? table.sector_units[*row] : table.kb_units[*row];
      room.description_bytes += table.descriptions[*row].description_length;
      plan.place(*row);
      --waiting;
      require(!table.is_waiting(*row));
      placed_any = true;
      // What the disk reports next: the file's units gone, sometimes a
      // cluster more for the directory, sometimes anything at all.
      room.free_clusters -= own + (g(0, 7) == 0 ? 1 : 0);
      if (g(0, 31) == 0) {
        room.free_clusters = free_clusters(shape.rooms, g);
      }
      if (room.description_bytes > longest_list) {
        break;
      }
    }
    fruitless = placed_any ? 0 : fruitless + 1;
    passed_over.assign(rows, false);
    plan.start_disk();
  }
  return 0;
}
