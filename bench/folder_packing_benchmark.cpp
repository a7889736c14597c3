// Whole runs of the rule of a run with -r, as the disk loop drives it:
// pick, copy onto a simulated disk (a directory-entry model of its
// folders), tell the plan the folders that changed, place; a blank 1440 KB
// floppy (2847 clusters of 512 bytes, 224 root entries) when nothing
// fits. The folder picker against the linear pass, and the disk model alone
// replaying the same picks (its share of the plan's figure). Counters:
// picks (nothing fitting at the end of a disk included), disks, time per
// pick, and for the plan the bytes it holds per row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fat/folder_room.h"
#include "packing/file_table.h"
#include "packing/folder_picker.h"
#include "packing/folder_selection.h"
#include "packing/folder_tree.h"
#include "pick_totals.h"
#include "support/simulated_disk.h"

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
constexpr std::int64_t tree_rows = 100000;

enum class Shape {
  folders_of_50,  // folderNNNN/fileNNN.dat, named one by one
  own_folders,    // every file in a folder of its own, long names
  root_only,      // every file in the root, as a flat run
  nested,         // aN/bN/cNN/fileNN.dat: 10 x 10 x 20 folders of 50 files
  top_of_50,      // TREE/folderNNNN/fileNNN.dat: the tree named as one
  two_level_top,  // TOP/SUB/folderNNNN/fileNNN.dat
  two_tops,       // A/folderNNNN/... and B/folderNNNN/..., half the rows each
  doc,            // DOC/package/...: most of 1 to 9 files, a few big ones with folders
  // The trees of bench/tree_dry_run.sh, as its walk lays them out (folders in
  // the walk's order, each folder's files in name order before its folders):
  made_tree,    // TREE/dirNN/subNNNN/fileNNN.dat of bench/make_tree.sh
  adversarial,  // TREE/<a folder of five long-name entries>/<a file of five>
};

struct Workload {
  const char* name;
  Shape shape = Shape::folders_of_50;
  bool entries = false;
  // made_tree: this many folders (40 at the top), the rows shared among
  // them; described: a line for every folder and file, as make_tree.sh
  // writes them.
  std::int64_t folders = 2000;
  bool described = false;
};

// Name entries: folderNNNN and fileNNN.dat take one long-name entry each;
// the long names of the second shape four.
constexpr std::uint32_t short_long_name = 2;
constexpr std::uint32_t long_name = 5;
constexpr std::int64_t files_per_folder = 50;
constexpr std::int64_t nested_fanout[] = {10, 10, 20};
// The doc shape: package names of 2 to 4 entries, file names of 2 or 3; one
// package in 100 is big, half its files in 2 to 8 folders of its own.
constexpr std::int64_t big_package_in = 100;
constexpr std::int64_t big_package_files[] = {100, 600};
constexpr std::int64_t small_package_files[] = {1, 9};
constexpr std::int64_t big_package_folders[] = {2, 8};
constexpr std::uint32_t package_name_entries[] = {2, 4};
constexpr std::uint32_t doc_file_name_entries[] = {2, 3};

constexpr std::int64_t made_tree_tops = 40;

struct Run {
  velm::FileTable table;
  velm::FolderTree tree;
  std::vector<std::string> entries;  // per row, its description entry (described)
};

std::uint32_t name_entries(const std::string& name) { return velm::fat::entries_for_name(name); }

// bench/make_tree.sh's tree below TREE: `folders` folders, the first 40 at
// the top, folder i below top folder i % 40 after those; `files` files in
// each. The walk takes each folder's files (in name order: file10000.dat,
// of a long name, comes among file1000.dat to file1249.dat), then its
// folders (in name order), depth first.
void lay_out_made_tree(velm::FolderTree& tree, Run& run, std::int64_t folders, std::int64_t files,
                       bool described) {
  const std::int64_t tops = std::min(made_tree_tops, folders);
  std::vector<std::vector<std::pair<std::string, std::int64_t>>> children(
      static_cast<std::size_t>(folders));
  std::vector<std::pair<std::string, std::int64_t>> top_names;
  char name[32];
  for (std::int64_t i = 0; i < folders; ++i) {
    if (i < tops) {
      std::snprintf(name, sizeof name, "dir%02lld", static_cast<long long>(i));
      top_names.emplace_back(name, i);
    } else {
      std::snprintf(name, sizeof name, "sub%04lld", static_cast<long long>(i));
      children[static_cast<std::size_t>(i % tops)].emplace_back(name, i);
    }
  }
  std::sort(top_names.begin(), top_names.end());
  for (auto& c : children) {
    std::sort(c.begin(), c.end());
  }
  tree.folders.push_back({.parent = velm::root_folder, .name_entries = name_entries("TREE")});
  const std::string folder_line = "a folder";
  // The files of a folder in name order, as the walk takes them.
  std::vector<std::pair<std::string, std::int64_t>> file_names;
  for (std::int64_t j = 0; j < files; ++j) {
    std::snprintf(name, sizeof name, "file%03lld.dat", static_cast<long long>(j));
    file_names.emplace_back(name, j);
  }
  std::sort(file_names.begin(), file_names.end());
  std::vector<std::pair<std::uint32_t, std::pair<std::string, std::int64_t>>> stack;
  for (auto it = top_names.rbegin(); it != top_names.rend(); ++it) {
    stack.push_back({1, *it});
  }
  while (!stack.empty()) {
    const auto [parent, named] = stack.back();
    stack.pop_back();
    tree.folders.push_back({.parent = parent,
                            .name_entries = name_entries(named.first),
                            .has_description = described,
                            .line_length = static_cast<std::int64_t>(folder_line.size()) + 1});
    const auto folder = static_cast<std::uint32_t>(tree.folders.size() - 1);
    for (const auto& [file, j] : file_names) {
      tree.row_folder.push_back(folder);
      tree.row_name_entries.push_back(name_entries(file));
      run.entries.push_back("file " + std::to_string(j) + " of folder " +
                            std::to_string(named.second));
    }
    const auto& below = children[static_cast<std::size_t>(named.second)];
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
      stack.push_back({folder, *it});
    }
  }
}

void lay_out_adversarial(velm::FolderTree& tree, std::int64_t rows) {
  tree.folders.push_back({.parent = velm::root_folder, .name_entries = name_entries("TREE")});
  char name[80];
  for (std::int64_t i = 0; i < rows; ++i) {
    std::snprintf(name, sizeof name, "a folder whose name takes five long-name entries %06lld",
                  static_cast<long long>(i));
    tree.folders.push_back({.parent = 1, .name_entries = name_entries(name)});
    std::snprintf(name, sizeof name, "a file whose name takes five long-name entries %06lld.dat",
                  static_cast<long long>(i));
    tree.row_folder.push_back(static_cast<std::uint32_t>(tree.folders.size() - 1));
    tree.row_name_entries.push_back(name_entries(name));
  }
}

// Per row its folder and its name entries, folder by folder.
velm::FolderTree lay_out(Shape shape, std::int64_t rows, const Workload& w, Run& run) {
  velm::FolderTree tree;
  std::mt19937_64 random(seed + 1);
  const auto between = [&](auto low, auto high) {
    return std::uniform_int_distribution<decltype(low)>(low, high)(random);
  };
  const auto add = [&](std::uint32_t parent, std::uint32_t entries) {
    tree.folders.push_back({.parent = parent, .name_entries = entries});
    return static_cast<std::uint32_t>(tree.folders.size() - 1);
  };
  const auto put = [&](std::uint32_t folder, std::uint32_t entries) {
    tree.row_folder.push_back(folder);
    tree.row_name_entries.push_back(entries);
  };
  const auto folders_of_50 = [&](std::uint32_t above, std::int64_t count) {
    std::uint32_t folder = above;
    for (std::int64_t i = 0; i < count; ++i) {
      if (i % files_per_folder == 0) {
        folder = add(above, short_long_name);
      }
      put(folder, short_long_name);
    }
  };
  switch (shape) {
    case Shape::folders_of_50:
      folders_of_50(velm::root_folder, rows);
      break;
    case Shape::top_of_50:
      folders_of_50(add(velm::root_folder, short_long_name), rows);
      break;
    case Shape::two_level_top:
      folders_of_50(add(add(velm::root_folder, short_long_name), short_long_name), rows);
      break;
    case Shape::two_tops:
      folders_of_50(add(velm::root_folder, short_long_name), rows / 2);
      folders_of_50(add(velm::root_folder, short_long_name), rows - rows / 2);
      break;
    case Shape::own_folders:
      for (std::int64_t row = 0; row < rows; ++row) {
        put(add(velm::root_folder, long_name), long_name);
      }
      break;
    case Shape::root_only:
      for (std::int64_t row = 0; row < rows; ++row) {
        put(velm::root_folder, short_long_name);
      }
      break;
    case Shape::nested: {
      const std::int64_t per_top = nested_fanout[1] * nested_fanout[2];
      std::uint32_t top = velm::root_folder;
      std::uint32_t middle = velm::root_folder;
      std::uint32_t leaf = velm::root_folder;
      for (std::int64_t row = 0; row < rows; ++row) {
        if (row % files_per_folder == 0) {
          // The leaf folder of this row, and its parents when they start.
          const std::int64_t leaves = row / files_per_folder;
          if (leaves % per_top == 0) {
            top = add(velm::root_folder, short_long_name);
          }
          if (leaves % nested_fanout[2] == 0) {
            middle = add(top, short_long_name);
          }
          leaf = add(middle, short_long_name);
        }
        put(leaf, short_long_name);
      }
      break;
    }
    case Shape::made_tree:
      lay_out_made_tree(tree, run, w.folders, rows / w.folders, w.described);
      break;
    case Shape::adversarial:
      lay_out_adversarial(tree, rows);
      break;
    case Shape::doc: {
      const std::uint32_t top = add(velm::root_folder, short_long_name);
      for (std::int64_t row = 0; row < rows;) {
        const std::uint32_t package =
            add(top, between(package_name_entries[0], package_name_entries[1]));
        const bool big = between(std::int64_t{1}, big_package_in) == 1;
        const std::int64_t files =
            std::min(rows - row, big ? between(big_package_files[0], big_package_files[1])
                                     : between(small_package_files[0], small_package_files[1]));
        std::vector<std::uint32_t> inside{package};
        if (big) {
          for (std::int64_t n = between(big_package_folders[0], big_package_folders[1]); n > 0;
               --n) {
            inside.push_back(add(package, short_long_name));
          }
        }
        for (std::int64_t i = 0; i < files; ++i, ++row) {
          const std::size_t at =
              big && i >= files / 2 ? 1 + static_cast<std::size_t>(i) % (inside.size() - 1) : 0;
          put(inside[at], between(doc_file_name_entries[0], doc_file_name_entries[1]));
        }
      }
      break;
    }
  }
  return tree;
}

Run make_run(std::int64_t rows, const Workload& w) {
  Run run;
  run.tree = lay_out(w.shape, rows, w, run);
  rows = static_cast<std::int64_t>(run.tree.row_folder.size());
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int64_t> file_bytes(smallest_file, largest_file);
  std::uniform_int_distribution<std::int64_t> entry_length(shortest_entry, longest_entry);
  velm::create_file_table(run.table, static_cast<std::size_t>(rows));
  for (std::int64_t row = 0; row < rows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    velm::set_file_size(run.table, r, static_cast<std::uint64_t>(file_bytes(random)));
    if (w.described) {
      velm::set_description(run.table, r, run.entries[r]);
    } else if (w.entries) {
      velm::set_description(run.table, r,
                            std::string(static_cast<std::size_t>(entry_length(random) - 1), 'd'));
    }
  }
  return run;
}

using velm::bench::report;
using velm::bench::Totals;

// The disk loop over a picker; `picked` records the rows placed, -1 for a
// new disk.
template <typename Picker>
Totals run_disks(const Run& run, Picker& picker, std::vector<std::int64_t>* picked) {
  Totals totals{0, 1};
  velm::SimulatedDisk disk(run.tree, floppy_per_cluster);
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

void plan_run(benchmark::State& state, const Workload& w, velm::FolderPicker::Plan kind) {
  const Run original = make_run(state.range(0), w);
  Totals totals;
  std::size_t memory = 0;
  double runs_per_disk = 0;
  bool spines = false;
  Run run;
  for (auto _ : state) {
    state.PauseTiming();
    run = original;  // frees the last run's table here, not timed
    state.ResumeTiming();
    velm::FolderPicker plan(run.table, run.tree, {.plan = kind});
    totals = run_disks(run, plan, nullptr);
    memory = plan.memory_bytes();
    runs_per_disk = plan.runs_per_disk();
    spines = plan.plan() == velm::FolderPicker::Plan::spines;
  }
  report(state, totals);
  state.counters["bytes_per_row"] =
      static_cast<double>(memory) / static_cast<double>(state.range(0));
  if (kind == velm::FolderPicker::Plan::chosen) {
    state.counters["runs_per_disk"] = runs_per_disk;
    state.counters["spines"] = spines ? 1 : 0;
  }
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
    velm::FolderPicker plan(run.table, run.tree);
    run_disks(run, plan, &picked);
  }
  for (auto _ : state) {
    velm::SimulatedDisk disk(original.tree, floppy_per_cluster);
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
    {.name = "top_of_50", .shape = Shape::top_of_50},
    {.name = "top_of_50_entries", .shape = Shape::top_of_50, .entries = true},
    {.name = "two_level_top", .shape = Shape::two_level_top},
    {.name = "two_tops", .shape = Shape::two_tops},
    {.name = "doc", .shape = Shape::doc},
    {.name = "tree_plain", .shape = Shape::made_tree},
    {.name = "tree_described", .shape = Shape::made_tree, .described = true},
    {.name = "tree_scattered", .shape = Shape::made_tree, .folders = 100000},
    {.name = "tree_adversarial", .shape = Shape::adversarial},
    {.name = "tree_8_plain", .shape = Shape::made_tree, .folders = 8},
    {.name = "tree_8_described", .shape = Shape::made_tree, .folders = 8, .described = true},
};

[[maybe_unused]] const bool registered = [] {
  using Plan = velm::FolderPicker::Plan;
  for (const Workload& w : workloads) {
    const bool tree = w.shape == Shape::made_tree || w.shape == Shape::adversarial;
    // The plan the tree chooses; and each of the two at 100,000 rows.
    auto* chosen = benchmark::RegisterBenchmark((std::string("folder_picker/") + w.name).c_str(),
                                                plan_run, w, Plan::chosen)
                       ->Unit(benchmark::kMillisecond);
    if (tree) {
      // The trees of bench/tree_dry_run.sh, at their size alone.
      chosen->Arg(tree_rows);
    } else {
      chosen->RangeMultiplier(10)->Range(10000, 100000);
    }
    for (const auto& [name, kind] :
         {std::pair{"folder_need_tree/", Plan::needs}, std::pair{"folder_spines/", Plan::spines}}) {
      benchmark::RegisterBenchmark((std::string(name) + w.name).c_str(), plan_run, w, kind)
          ->Arg(tree ? tree_rows : 100000)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((std::string("folder_disk_model/") + w.name).c_str(),
                                 disk_model_run, w)
        ->Arg(tree ? tree_rows : 100000)
        ->Unit(benchmark::kMillisecond);
    if (!tree) {
      benchmark::RegisterBenchmark((std::string("folder_linear_pass/") + w.name).c_str(),
                                   linear_run, w)
          ->Arg(linear_pass_rows)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
