// Whole runs of the rule of a run with -r, as the disk loop drives it:
// pick, copy onto a simulated disk (a directory-entry model of its
// folders), tell the plan the folders that changed, place; a blank 1440 KB
// floppy (2847 clusters of 512 bytes, 224 root entries) when nothing
// fits. The folder plan against the linear pass, and the disk model alone
// replaying the same picks (its share of the plan's figure). Counters:
// picks (nothing fitting at the end of a disk included), disks, time per
// pick, and for the plan the bytes it holds per row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_plan.h"
#include "packing/folder_selection.h"
#include "packing/folder_tree.h"
#include "packing/simulated_disk.h"

namespace {

constexpr std::int64_t floppy_clusters = 2847;
constexpr std::int64_t floppy_root_entries = 224;
constexpr std::int64_t floppy_per_cluster = 512 / velm::directory_entry_bytes;
constexpr std::int64_t smallest_file = 100;
constexpr std::int64_t largest_file = 64 * 1024;
constexpr std::int64_t shortest_entry = 20;  // description_length
constexpr std::int64_t longest_entry = 120;
constexpr std::uint64_t seed = 1440;
constexpr std::int64_t linear_pass_rows = 10000;

enum class Shape {
  folders_of_50,  // TREE/folderNNNN/fileNNN.dat
  own_folders,    // every file in a folder of its own, long names
  root_only,      // every file in the root, as a flat run
  nested,         // TREE/aN/bN/cNN/fileNN.dat: 10 x 10 x 20 folders of 50 files
};

struct Workload {
  const char* name;
  Shape shape = Shape::folders_of_50;
  bool entries = false;
};

// Name entries: folderNNNN and fileNNN.dat take one long-name entry each;
// the long names of the second shape four.
constexpr std::uint32_t short_long_name = 2;
constexpr std::uint32_t long_name = 5;
constexpr std::int64_t files_per_folder = 50;
constexpr std::int64_t nested_fanout[] = {10, 10, 20};

struct Run {
  velm::FileTable table;
  velm::FolderTree tree;
};

Run make_run(std::int64_t rows, const Workload& w) {
  Run run;
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int64_t> file_bytes(smallest_file, largest_file);
  std::uniform_int_distribution<std::int64_t> entry_length(shortest_entry, longest_entry);
  velm::create_file_table(run.table, static_cast<std::size_t>(rows));
  std::uint32_t top_folder = velm::root_folder;
  std::uint32_t middle_folder = velm::root_folder;
  for (std::int64_t row = 0; row < rows; ++row) {
    std::uint32_t folder = velm::root_folder;
    std::uint32_t entries = short_long_name;
    if (w.shape == Shape::folders_of_50) {
      if (row % files_per_folder == 0) {
        run.tree.folders.push_back({.parent = velm::root_folder, .name_entries = short_long_name});
      }
      folder = static_cast<std::uint32_t>(run.tree.folders.size() - 1);
    } else if (w.shape == Shape::nested) {
      if (row % files_per_folder == 0) {
        // The leaf folder of this row, and its parents when they start.
        const std::int64_t leaf = row / files_per_folder;
        const std::int64_t per_top = nested_fanout[1] * nested_fanout[2];
        std::uint32_t parent = velm::root_folder;
        if (leaf % per_top == 0) {
          run.tree.folders.push_back(
              {.parent = velm::root_folder, .name_entries = short_long_name});
          top_folder = static_cast<std::uint32_t>(run.tree.folders.size() - 1);
        }
        if (leaf % nested_fanout[2] == 0) {
          run.tree.folders.push_back({.parent = top_folder, .name_entries = short_long_name});
          middle_folder = static_cast<std::uint32_t>(run.tree.folders.size() - 1);
        }
        parent = middle_folder;
        run.tree.folders.push_back({.parent = parent, .name_entries = short_long_name});
      }
      folder = static_cast<std::uint32_t>(run.tree.folders.size() - 1);
    } else if (w.shape == Shape::own_folders) {
      run.tree.folders.push_back({.parent = velm::root_folder, .name_entries = long_name});
      folder = static_cast<std::uint32_t>(run.tree.folders.size() - 1);
      entries = long_name;
    }
    run.tree.row_folder.push_back(folder);
    run.tree.row_name_entries.push_back(entries);
    const auto r = static_cast<std::size_t>(row);
    velm::set_file_size(run.table, r, static_cast<std::uint64_t>(file_bytes(random)));
    if (w.entries) {
      velm::set_description(run.table, r,
                            std::string(static_cast<std::size_t>(entry_length(random) - 1), 'd'));
    }
  }
  return run;
}

struct Totals {
  std::int64_t picks = 0;
  std::int64_t disks = 0;
};

// The disk loop over a picker; `picked` records the rows placed, -1 for a
// new disk.
template <typename Picker>
Totals run_disks(const Run& run, Picker& picker, std::vector<std::int64_t>* picked) {
  Totals totals{0, 1};
  velm::SimulatedDisk disk(run.tree, {}, floppy_per_cluster);
  disk.blank(floppy_clusters, floppy_root_entries);
  picker.set_folder(velm::root_folder, disk.room(velm::root_folder));
  while (picker.waiting() != 0) {
    ++totals.picks;
    const velm::Room room{velm::small_unit, disk.free_clusters(), disk.description_bytes()};
    const std::optional<std::size_t> row = picker.next(room);
    if (!row) {
      if (disk.on_disk().empty() && disk.free_clusters() == floppy_clusters) {
        break;  // not even an empty disk takes what is left
      }
      ++totals.disks;
      const std::vector<std::uint32_t> held = disk.on_disk();
      disk.blank(floppy_clusters, floppy_root_entries);
      for (const std::uint32_t f : held) {
        picker.set_folder(f, disk.room(f));
      }
      picker.set_folder(velm::root_folder, disk.room(velm::root_folder));
      picker.start_disk();
      if (picked != nullptr) {
        picked->push_back(-1);
      }
      continue;
    }
    for (const std::uint32_t f : disk.copy(run.table, *row, run.table.sector_units[*row])) {
      picker.set_folder(f, disk.room(f));
    }
    picker.place(*row);
    if (picked != nullptr) {
      picked->push_back(static_cast<std::int64_t>(*row));
    }
  }
  return totals;
}

// The linear pass, with the rooms as the disk loop would tell them.
struct LinearPass {
  velm::FileTable& table;
  const velm::FolderTree& tree;
  std::vector<velm::FolderRoom> rooms;
  void set_folder(std::size_t folder, const velm::FolderRoom& room) { rooms[folder] = room; }
  std::optional<std::size_t> next(const velm::Room& room) {
    return velm::select_next_file_in_tree(table, tree, rooms, room);
  }
  void place(std::size_t row) { velm::place_row(table, row); }
  void start_disk() {}
  std::int64_t waiting() const { return table.waiting; }
};

void report(benchmark::State& state, const Totals& totals) {
  state.counters["picks"] = static_cast<double>(totals.picks);
  state.counters["disks"] = static_cast<double>(totals.disks);
  state.counters["per_pick"] = benchmark::Counter(
      static_cast<double>(totals.picks),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void plan_run(benchmark::State& state, const Workload& w) {
  const Run original = make_run(state.range(0), w);
  Totals totals;
  std::size_t memory = 0;
  Run run;
  for (auto _ : state) {
    state.PauseTiming();
    run = original;  // frees the last run's table here, not timed
    state.ResumeTiming();
    velm::FolderPackingPlan plan(run.table, run.tree);
    totals = run_disks(run, plan, nullptr);
    memory = plan.memory_bytes();
  }
  report(state, totals);
  state.counters["bytes_per_row"] =
      static_cast<double>(memory) / static_cast<double>(state.range(0));
}

void linear_run(benchmark::State& state, const Workload& w) {
  const Run original = make_run(state.range(0), w);
  Totals totals;
  Run run;
  for (auto _ : state) {
    state.PauseTiming();
    run = original;
    state.ResumeTiming();
    LinearPass pass{run.table, run.tree,
                    velm::blank_disk(run.tree.folders.size(), 0, floppy_per_cluster)};
    totals = run_disks(run, pass, nullptr);
  }
  report(state, totals);
}

// The disk model's own share: the plan's picks replayed without a plan.
void disk_model_run(benchmark::State& state, const Workload& w) {
  const Run original = make_run(state.range(0), w);
  Run run = original;
  std::vector<std::int64_t> picked;
  {
    velm::FolderPackingPlan plan(run.table, run.tree);
    run_disks(run, plan, &picked);
  }
  for (auto _ : state) {
    velm::SimulatedDisk disk(original.tree, {}, floppy_per_cluster);
    disk.blank(floppy_clusters, floppy_root_entries);
    std::int64_t told = 0;
    for (const std::int64_t row : picked) {
      if (row < 0) {
        disk.blank(floppy_clusters, floppy_root_entries);
        continue;
      }
      const auto r = static_cast<std::size_t>(row);
      told += static_cast<std::int64_t>(
          disk.copy(original.table, r, original.table.sector_units[r]).size());
    }
    benchmark::DoNotOptimize(told);
  }
  state.counters["copies"] = static_cast<double>(picked.size());
}

const Workload workloads[] = {
    {.name = "folders_of_50"},
    {.name = "folders_of_50_entries", .entries = true},
    {.name = "own_folders", .shape = Shape::own_folders},
    {.name = "own_folders_entries", .shape = Shape::own_folders, .entries = true},
    {.name = "nested", .shape = Shape::nested},
    {.name = "nested_entries", .shape = Shape::nested, .entries = true},
    {.name = "root_only", .shape = Shape::root_only},
    {.name = "root_only_entries", .shape = Shape::root_only, .entries = true},
};

[[maybe_unused]] const bool registered = [] {
  for (const Workload& w : workloads) {
    benchmark::RegisterBenchmark((std::string("folder_plan/") + w.name).c_str(), plan_run, w)
        ->RangeMultiplier(10)
        ->Range(10000, 100000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("folder_disk_model/") + w.name).c_str(),
                                 disk_model_run, w)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("folder_linear_pass/") + w.name).c_str(), linear_run,
                                 w)
        ->Arg(linear_pass_rows)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
