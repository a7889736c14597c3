#include "support/together_runs.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/folder_units.h"
#include "packing/together_picker.h"
#include "packing/together_selection.h"
#include "support/picker_runs.h"
#include "support/simulated_disk.h"

namespace velm {

namespace {

struct Run {
  FileTable table;
  FolderTree tree;
};

Run make_run(const TogetherRunShape& shape, RunRandom& random) {
  Run run;
  std::vector<int> depth{0};
  for (int f = 0; f < shape.folders; ++f) {
    std::uint32_t parent = root_folder;
    for (int tries = 0; tries < 4; ++tries) {
      const auto p = static_cast<std::uint32_t>(
          random(0, static_cast<std::int64_t>(run.tree.folders.size()) - 1));
      if (depth[p] < shape.depth) {
        parent = p;
        break;
      }
    }
    run.tree.folders.push_back(
        random_folder(parent, shape.longest_name, shape.folder_line_percent, random));
    depth.push_back(depth[parent] + 1);
  }
  const std::size_t folders = run.tree.folders.size();
  std::vector<std::uint32_t> row_folder(static_cast<std::size_t>(random(0, shape.root_rows)),
                                        root_folder);
  std::vector<bool> holds(folders, false);
  for (std::uint32_t f = 1; f < folders; ++f) {
    const std::int64_t rows =
        random.percent(shape.big_percent) ? random(1, shape.big_rows) : random(0, shape.small_rows);
    row_folder.insert(row_folder.end(), static_cast<std::size_t>(rows), f);
    for (std::uint32_t up = rows > 0 ? f : root_folder; up != root_folder;
         up = run.tree.folders[up].parent) {
      holds[up] = true;
    }
  }
  std::vector<std::uint32_t> entries(row_folder.size());
  for (std::uint32_t& e : entries) {
    e = random_name_entries(shape.longest_name, random);
  }
  for (std::uint32_t f = 1; f < folders; ++f) {
    if (!holds[f] && random.percent(shape.empty_folder_percent)) {
      row_folder.push_back(f);
      entries.push_back(0);
    }
  }
  // Any order of the rows: the walk's, or none.
  if (random(0, 1) == 0) {
    std::vector<std::size_t> order = places(row_folder.size());
    std::shuffle(order.begin(), order.end(), random.engine());
    reorder_rows(row_folder, entries, order);
  }
  run.tree.row_folder = row_folder;
  run.tree.row_name_entries = entries;
  fill_random_rows(run.table, entries, shape.sizes, shape.entry_percent, random);
  return run;
}

}  // namespace

TogetherRunResult compare_together_run(const TogetherRunShape& shape, std::uint64_t seed,
                                       std::int64_t max_picks) {
  RunRandom random(seed);
  Run run = make_run(shape, random);
  FileTable reference_table = run.table;
  const std::int64_t blank_bytes = random_cluster_bytes(shape.cluster_bytes, random);
  const BlankDisk blank{.unit = packing_unit(static_cast<std::uint64_t>(blank_bytes)),
                        .clusters = shape.clusters,
                        .root_entries = shape.root_entries,
                        .entries_per_cluster = blank_bytes / directory_entry_bytes};
  // The rows placed alone by either plan, by the seed: the spine plan with
  // spines below the top folders at any size, the need tree with groups at
  // any size, as they take the rows.
  TogetherPicker plan(
      run.table, run.tree, blank,
      seed % 2 == 0
          ? FolderPicker::Options{.plan = FolderPicker::Plan::spines, .least_rows_below_top = 0}
          : FolderPicker::Options{.plan = FolderPicker::Plan::needs, .least_rows_in_group = 1});
  TogetherReference reference(reference_table, run.tree, blank);
  const FolderUnits& units = reference.units();
  TogetherRunResult result;
  result.units = static_cast<std::int64_t>(units.size());
  if (plan.units().folder != units.folder || plan.units().rows != units.rows) {
    result.same = false;
    result.difference = "the units differ";
    return result;
  }
  // Per unit the disks its rows landed on (the first and whether another), and whether one of
  // its rows was passed over, refused or asked for again.
  std::vector<std::int64_t> unit_disk(units.size(), 0);
  std::vector<bool> spread(units.size(), false);
  std::vector<bool> disturbed(units.size(), false);
  const auto disturb = [&](std::size_t row) {
    if (const std::uint32_t unit = units.of_row[row]; unit != 0) {
      disturbed[unit - 1] = true;
    }
  };
  int fruitless = 0;
  while (plan.waiting() != 0 && result.picks < max_picks && fruitless < fruitless_disks) {
    ++result.disks;
    std::int64_t cluster_bytes = blank_bytes;
    std::int64_t clusters = shape.clusters;
    if (random.percent(shape.other_disk_percent)) {
      cluster_bytes = random_cluster_bytes(shape.cluster_bytes, random);
      clusters = random(0, 2 * shape.clusters);
    }
    const std::int64_t per_cluster = cluster_bytes / directory_entry_bytes;
    const std::uint64_t unit = packing_unit(static_cast<std::uint64_t>(cluster_bytes));
    SimulatedDisk disk(run.tree, per_cluster);
    start_random_disk(disk, run.tree, per_cluster, clusters, shape.root_entries,
                      shape.loaded_percent, random);
    plan.start_disk();
    reference.start_disk();
    for (std::size_t f = 0; f < run.tree.folders.size(); ++f) {
      if (!(plan.folder(f) == disk.room(f))) {
        plan.set_folder(f, disk.room(f));
        reference.set_folder(f, disk.room(f));
      }
    }
    std::int64_t free_clusters = disk.free_clusters();
    bool placed_any = false;
    while (result.picks < max_picks) {
      const Room room{unit, free_clusters, disk.description_bytes()};
      const std::optional<std::size_t> expected = reference.next(room);
      const std::optional<std::size_t> got = plan.next(room);
      ++result.picks;
      if (got != expected) {
        result.same = false;
        result.difference = pick_difference(result.picks, expected, got);
        return result;
      }
      if (!got) {
        break;
      }
      if (random.percent(shape.refuse_percent)) {
        disturb(*got);
        break;
      }
      if (random.percent(shape.pass_over_percent)) {
        disturb(*got);
        plan.pass_over(*got);
        reference.pass_over(*got);
        continue;
      }
      if (random.percent(shape.requery_percent)) {
        disturb(*got);
        free_clusters = random(0, free_clusters);
        continue;
      }
      const std::int64_t own =
          unit == small_unit ? run.table.sector_units[*got] : run.table.kb_units[*got];
      for (const std::uint32_t f : disk.copy(run.table, *got, own)) {
        plan.set_folder(f, disk.room(f));
        reference.set_folder(f, disk.room(f));
      }
      free_clusters = disk.free_clusters();
      if (const std::uint32_t u = units.of_row[*got]; u != 0) {
        if (unit_disk[u - 1] != 0 && unit_disk[u - 1] != result.disks) {
          spread[u - 1] = true;
        }
        unit_disk[u - 1] = result.disks;
      }
      plan.place(*got);
      reference.place(*got);
      placed_any = true;
    }
    fruitless = placed_any ? 0 : fruitless + 1;
  }
  for (std::size_t u = 0; u < units.size(); ++u) {
    result.split_units += spread[u] && !disturbed[u] ? 1 : 0;
  }
  return result;
}

}  // namespace velm
