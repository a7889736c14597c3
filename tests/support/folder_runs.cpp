#include "support/folder_runs.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_picker.h"
#include "packing/folder_selection.h"
#include "packing/folder_tree.h"
#include "support/picker_runs.h"
#include "support/simulated_disk.h"

namespace velm {

namespace {

struct Run {
  FileTable table;
  FolderTree tree;
};

Run make_run(const FolderRunShape& shape, RunRandom& random) {
  Run run;
  std::vector<int> depth{0};
  const auto add_folder = [&](std::uint32_t parent) {
    run.tree.folders.push_back(
        random_folder(parent, shape.longest_name, shape.folder_line_percent, random));
    depth.push_back(depth[parent] + 1);
  };
  // The chains' folders but their lowest ones, and the folders a folder or
  // a row may go into (the root aside).
  std::vector<std::uint32_t> chains;
  std::vector<std::uint32_t> open{root_folder};
  for (int t = 0; t < shape.tops; ++t) {
    std::uint32_t parent = root_folder;
    for (int i = 0; i < std::max(1, shape.spine); ++i) {
      if (parent != root_folder) {
        chains.push_back(parent);
      }
      add_folder(parent);
      parent = static_cast<std::uint32_t>(run.tree.folders.size() - 1);
    }
    open.push_back(parent);
    for (int b = 0; b < shape.big_below; ++b) {
      add_folder(parent);
      open.push_back(static_cast<std::uint32_t>(run.tree.folders.size() - 1));
    }
  }
  if (shape.tops > 0) {
    open.erase(open.begin());
  }
  for (int f = 0; f < shape.folders; ++f) {
    std::uint32_t parent = open.front();
    for (int tries = 0; tries < 4; ++tries) {
      const std::uint32_t p =
          open[static_cast<std::size_t>(random(0, static_cast<std::int64_t>(open.size()) - 1))];
      if (depth[p] < shape.depth) {
        parent = p;
        break;
      }
    }
    add_folder(parent);
    open.push_back(static_cast<std::uint32_t>(run.tree.folders.size() - 1));
  }
  const std::size_t folders = run.tree.folders.size();
  std::vector<bool> holds(folders, false);
  std::vector<std::uint32_t> row_folder;
  const auto any_of = [&](const std::vector<std::uint32_t>& among) {
    return among[static_cast<std::size_t>(random(0, static_cast<std::int64_t>(among.size()) - 1))];
  };
  for (int r = 0; r < shape.rows; ++r) {
    std::uint32_t folder = root_folder;
    if (folders == 1 || random.percent(shape.root_row_percent)) {
      folder = root_folder;
    } else if (!chains.empty() && random.percent(shape.spine_row_percent)) {
      folder = any_of(chains);
    } else if (shape.tops > 0) {
      folder = any_of(open);
    } else {
      folder = static_cast<std::uint32_t>(random(1, static_cast<std::int64_t>(folders) - 1));
    }
    row_folder.push_back(folder);
    for (std::uint32_t f = folder; f != root_folder; f = run.tree.folders[f].parent) {
      holds[f] = true;
    }
  }
  std::vector<std::uint32_t> entries(row_folder.size());
  for (std::uint32_t& e : entries) {
    e = random_name_entries(shape.longest_name, random);
  }
  for (std::size_t f = 1; f < folders; ++f) {
    if (!holds[f] && random.percent(shape.empty_folder_percent)) {
      // Anywhere in the table: the plan needs no order of the rows.
      const auto at =
          static_cast<std::size_t>(random(0, static_cast<std::int64_t>(row_folder.size())));
      row_folder.insert(row_folder.begin() + static_cast<std::ptrdiff_t>(at),
                        static_cast<std::uint32_t>(f));
      entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), 0);
    }
  }
  if (shape.walk_order) {
    // Each folder's rows in a run, the runs in depth-first order.
    std::vector<std::vector<std::uint32_t>> children(folders);
    for (std::size_t f = 1; f < folders; ++f) {
      children[run.tree.folders[f].parent].push_back(static_cast<std::uint32_t>(f));
    }
    std::vector<std::uint32_t> place(folders, 0);
    std::vector<std::uint32_t> stack{root_folder};
    for (std::uint32_t next = 0; !stack.empty();) {
      const std::uint32_t f = stack.back();
      stack.pop_back();
      place[f] = next++;
      stack.insert(stack.end(), children[f].rbegin(), children[f].rend());
    }
    std::vector<std::size_t> order = places(row_folder.size());
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return place[row_folder[a]] < place[row_folder[b]];
    });
    reorder_rows(row_folder, entries, order);
  }
  run.tree.row_folder = row_folder;
  run.tree.row_name_entries = entries;
  fill_random_rows(run.table, entries, shape.sizes, shape.entry_percent, random);
  return run;
}

}  // namespace

FolderRunResult compare_folder_run(const FolderRunShape& shape, std::uint64_t seed,
                                   std::int64_t max_picks) {
  RunRandom random(seed);
  Run run = make_run(shape, random);
  const FileTable& table = run.table;
  // Both plans, each placing into a table of its own: the need tree's with
  // groups at any size, the spines' with spines below the top folders at
  // any size, as the rows take them.
  FileTable spine_table = run.table;
  FolderPicker plan(run.table, run.tree,
                    {.plan = FolderPicker::Plan::needs, .least_rows_in_group = 1});
  FolderPicker spines(spine_table, run.tree,
                      {.plan = FolderPicker::Plan::spines, .least_rows_below_top = 0});
  FolderRunResult result;
  std::vector<bool> passed_over(table.rows(), false);
  int fruitless = 0;
  while (plan.waiting() != 0 && result.picks < max_picks && fruitless < fruitless_disks) {
    const std::int64_t cluster_bytes = random_cluster_bytes(shape.cluster_bytes, random);
    const std::int64_t per_cluster = cluster_bytes / directory_entry_bytes;
    const std::uint64_t unit = packing_unit(static_cast<std::uint64_t>(cluster_bytes));
    SimulatedDisk disk(run.tree, per_cluster);
    start_random_disk(disk, run.tree, per_cluster, shape.clusters, shape.root_entries,
                      shape.loaded_percent, random);
    plan.start_disk();
    spines.start_disk();
    for (std::size_t f = 0; f < run.tree.folders.size(); ++f) {
      if (!(plan.folder(f) == disk.room(f))) {
        plan.set_folder(f, disk.room(f));
      }
      if (!(spines.folder(f) == disk.room(f))) {
        spines.set_folder(f, disk.room(f));
      }
    }
    std::int64_t free_clusters = disk.free_clusters();
    bool placed_any = false;
    while (result.picks < max_picks) {
      const Room room{unit, free_clusters, disk.description_bytes()};
      const std::vector<FolderRoom> rooms = disk.rooms();
      const std::optional<std::size_t> expected =
          select_next_file_in_tree(table, run.tree, rooms, room, passed_over);
      const std::optional<std::size_t> got = plan.next(room);
      const std::optional<std::size_t> got_by_spines = spines.next(room);
      ++result.picks;
      if (got != expected || got_by_spines != expected) {
        result.same = false;
        result.difference =
            got != expected ? "need tree, " + pick_difference(result.picks, expected, got)
                            : "spines, " + pick_difference(result.picks, expected, got_by_spines);
        return result;
      }
      if (!got) {
        break;
      }
      if (random.percent(shape.refuse_percent)) {
        break;
      }
      if (random.percent(shape.pass_over_percent)) {
        passed_over[*got] = true;
        plan.pass_over(*got);
        spines.pass_over(*got);
        continue;
      }
      if (random.percent(shape.requery_percent)) {
        free_clusters = random(0, free_clusters);
        continue;
      }
      const std::int64_t own = unit == small_unit ? table.sector_units[*got] : table.kb_units[*got];
      for (const std::uint32_t f : disk.copy(table, *got, own)) {
        plan.set_folder(f, disk.room(f));
        spines.set_folder(f, disk.room(f));
      }
      free_clusters = disk.free_clusters();
      plan.place(*got);
      spines.place(*got);
      placed_any = true;
    }
    fruitless = placed_any ? 0 : fruitless + 1;
    passed_over.assign(table.rows(), false);
  }
  return result;
}

}  // namespace velm
