// The selection on random file tables, cluster classes, free clusters and
// description bytes, step after step as the disk loop calls it: the pick
// fits, matches a second, plain reading of the rule, and without any
// description overhead is the largest fitting file, the earliest of equal
// ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/run_state.h"
#include "fake_platform.h"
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
std::int64_t second_reading(const velm::FileTable& table, std::int64_t count, bool cluster_is_512,
                            std::int64_t free_clusters, std::int64_t description_bytes) {
  const std::int64_t unit = cluster_is_512 ? 512 : 1024;
  std::int64_t pick = -1;
  for (std::int64_t row = 0; row < count; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const std::int64_t own = cluster_is_512 ? table.sector_units[r] : table.kb_units[r];
    if (own == -1) {
      continue;
    }
    const std::int64_t cost =
        own + units(description_bytes + table.descriptions[r].description_length, unit);
    if (cost > free_clusters) {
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
std::int64_t largest_fitting(const velm::FileTable& table, std::int64_t count, bool cluster_is_512,
                             std::int64_t free_clusters) {
  std::int64_t pick = -1;
  std::int64_t largest = -1;
  for (std::int64_t row = 0; row < count; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const std::int64_t own = cluster_is_512 ? table.sector_units[r] : table.kb_units[r];
    if (own >= 0 && own <= free_clusters && own > largest) {
      largest = own;
      pick = row;
    }
  }
  return pick;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  velm::FakePlatform fake;
  fake.add_directory("/disk");
  fake.env["VELM_DRIVE_A"] = "/disk";
  fake.env["VELM_DRIVE_B"] = "/disk";

  velm::RunState run;
  run.target_drive = in.ConsumeBool() ? 1 : 2;
  const bool cluster_is_512 = in.ConsumeBool();
  const bool no_overhead = in.ConsumeBool();
  const bool large = in.ConsumeBool();
  std::int64_t free_clusters =
      large ? in.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t{1} << 40)
            : in.ConsumeIntegralInRange<std::int64_t>(0, 6000);
  run.description_bytes = no_overhead ? 0 : in.ConsumeIntegralInRange<std::int64_t>(0, 5000);
  run.count = in.ConsumeIntegralInRange<std::int64_t>(0, 48);
  velm::FileTable& table = run.table;
  table.kb_units.resize(static_cast<std::size_t>(run.count));
  table.sector_units.resize(static_cast<std::size_t>(run.count));
  table.descriptions.resize(static_cast<std::size_t>(run.count));
  for (std::size_t r = 0; r < static_cast<std::size_t>(run.count); ++r) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
      table.kb_units[r] = table.sector_units[r] = -1;  // not found
      continue;
    }
    const std::int64_t bytes =
        large ? in.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t{1} << 50)
              : in.ConsumeIntegralInRange<std::int64_t>(0, 3'000'000);
    table.kb_units[r] = units(bytes, 1024);
    table.sector_units[r] = units(bytes, 512);
    if (!no_overhead && in.ConsumeBool()) {
      const std::int64_t length = in.ConsumeIntegralInRange<std::int64_t>(1, 1500);
      table.descriptions[r].description_length = length;
      table.descriptions[r].description = std::string(static_cast<std::size_t>(length - 1), 'd');
    }
  }

  const std::int64_t unit = cluster_is_512 ? 512 : 1024;
  std::string list;  // what the disk's list should hold
  for (std::int64_t step = 0; step <= run.count; ++step) {
    const velm::FileTable before = table;
    const std::int64_t bytes_before = run.description_bytes;
    const std::int64_t expected =
        second_reading(before, run.count, cluster_is_512, free_clusters, bytes_before);
    bool overhead = bytes_before != 0;
    for (const velm::Description& description : before.descriptions) {
      overhead = overhead || description.description_length != 0;
    }
    if (!overhead) {
      require(expected == largest_fitting(before, run.count, cluster_is_512, free_clusters));
    }

    std::int64_t chosen = -2;
    run.last_unused = 7;
    const bool picked = velm::select_next_file(run, fake, cluster_is_512, free_clusters, chosen);
    require(picked == (expected != -1));
    require(chosen == expected);
    if (!picked) {
      require(run.last_unused ==
              static_cast<std::uint64_t>(free_clusters) * static_cast<std::uint64_t>(unit));
      require(run.description_bytes == bytes_before);
      break;
    }
    const auto r = static_cast<std::size_t>(chosen);
    const std::int64_t own = cluster_is_512 ? before.sector_units[r] : before.kb_units[r];
    const std::int64_t length = before.descriptions[r].description_length;
    const std::int64_t need = own + units(bytes_before + length, unit);
    require(own >= 0 && need <= free_clusters);
    require(table.kb_units[r] == -1 && table.sector_units[r] == -1);
    require(table.descriptions[r].description_length == 0 &&
            table.descriptions[r].description.empty());
    require(run.description_bytes == bytes_before + length);
    require(run.last_unused == 7);
    for (std::size_t other = 0; other < table.kb_units.size(); ++other) {
      if (other != r) {
        require(table.kb_units[other] == before.kb_units[other] &&
                table.sector_units[other] == before.sector_units[other] &&
                table.descriptions[other].description == before.descriptions[other].description);
      }
    }
    if (length != 0) {
      list += before.descriptions[r].description + "\r\n";
    }
    require(fake.contents("/disk/DESCRIPT.ION").value_or("") == list);
    // The file is on the disk now.
    free_clusters -= own;
  }
  return 0;
}
