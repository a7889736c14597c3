// The selection on random file tables and rooms (cluster classes, free
// clusters and description bytes), step after step as the disk loop picks
// and places: the pick fits, matches a second, plain reading of the rule, and
// without any description overhead is the largest fitting file, the earliest
// of equal ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "packing/selection.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::int64_t units(std::int64_t bytes, std::int64_t unit) { return (bytes + unit - 1) / unit; }

// The rule in words: of the waiting files, in row order, whose own units
// plus the units of the list as it would be with their entry fit into the
// free clusters, the first is picked, and a later one takes its place when
// that cost is more than the picked file's own units.
std::int64_t second_reading(const velm::FileTable& table, const velm::Room& room) {
  const bool cluster_is_512 = room.unit == 512;
  const auto unit = static_cast<std::int64_t>(room.unit);
  const std::int64_t count = static_cast<std::int64_t>(table.rows());
  std::int64_t pick = -1;
  for (std::int64_t row = 0; row < count; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const std::int64_t own = cluster_is_512 ? table.sector_units[r] : table.kb_units[r];
    if (own == -1) {
      continue;
    }
    const std::int64_t cost =
        own + units(room.description_bytes + table.descriptions[r].description_length, unit);
    if (cost > room.free_clusters) {
      continue;
    }
    const std::int64_t picked_own =
        pick == -1 ? 0
                   : (cluster_is_512 ? table.sector_units[static_cast<std::size_t>(pick)]
                                     : table.kb_units[static_cast<std::size_t>(pick)]);
    if (pick == -1 || cost > picked_own) {
      pick = row;
    }
  }
  return pick;
}

// Without overhead: the largest file that fits, the earliest of equal ones.
std::int64_t largest_fitting(const velm::FileTable& table, const velm::Room& room) {
  const bool cluster_is_512 = room.unit == 512;
  const std::int64_t count = static_cast<std::int64_t>(table.rows());
  std::int64_t pick = -1;
  std::int64_t largest = -1;
  for (std::int64_t row = 0; row < count; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const std::int64_t own = cluster_is_512 ? table.sector_units[r] : table.kb_units[r];
    if (own >= 0 && own <= room.free_clusters && own > largest) {
      largest = own;
      pick = row;
    }
  }
  return pick;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool cluster_is_512 = in.ConsumeBool();
  const bool no_overhead = in.ConsumeBool();
  const bool large = in.ConsumeBool();
  velm::Room room;
  room.unit = cluster_is_512 ? 512 : 1024;
  room.free_clusters = large ? in.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t{1} << 40)
                             : in.ConsumeIntegralInRange<std::int64_t>(0, 6000);
  room.description_bytes = no_overhead ? 0 : in.ConsumeIntegralInRange<std::int64_t>(0, 5000);
  const auto count = in.ConsumeIntegralInRange<std::size_t>(0, 48);
  velm::FileTable table;
  if (velm::create_file_table(table, count) != velm::TableArray::none) {
    return 0;
  }
  for (std::size_t r = 0; r < count; ++r) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
      velm::set_file_missing(table, r);
      continue;
    }
    const std::int64_t bytes =
        large ? in.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t{1} << 50)
              : in.ConsumeIntegralInRange<std::int64_t>(0, 3'000'000);
    velm::set_file_size(table, r, static_cast<std::uint64_t>(bytes));
    if (!no_overhead && in.ConsumeBool()) {
      const std::int64_t length = in.ConsumeIntegralInRange<std::int64_t>(1, 1500);
      velm::set_description(table, r, std::string(static_cast<std::size_t>(length - 1), 'd'));
    }
  }

  // Step after step, as the disk loop picks and places.
  for (std::size_t step = 0; step <= count; ++step) {
    const std::int64_t expected = second_reading(table, room);
    bool overhead = room.description_bytes != 0;
    for (const velm::Description& description : table.descriptions) {
      overhead = overhead || description.description_length != 0;
    }
    if (!overhead) {
      require(expected == largest_fitting(table, room));
    }
    const std::optional<std::size_t> picked = velm::select_next_file(table, room);
    require(picked.has_value() == (expected != -1));
    if (!picked) {
      break;
    }
    require(static_cast<std::int64_t>(*picked) == expected);
    const std::int64_t own = cluster_is_512 ? table.sector_units[*picked] : table.kb_units[*picked];
    const std::int64_t length = table.descriptions[*picked].description_length;
    const std::int64_t need =
        own + units(room.description_bytes + length, static_cast<std::int64_t>(room.unit));
    require(own >= 0 && need <= room.free_clusters);
    const std::int64_t waiting = table.waiting;
    velm::place_row(table, *picked);
    require(table.kb_units[*picked] == -1 && table.sector_units[*picked] == -1);
    require(table.descriptions[*picked].description_length == 0 &&
            table.descriptions[*picked].description.empty());
    require(table.waiting == waiting - 1);
    room.description_bytes += length;
    // The file is on the disk now.
    room.free_clusters -= own;
  }
  return 0;
}
