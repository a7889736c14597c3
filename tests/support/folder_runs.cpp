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
#include "support/simulated_disk.h"

namespace velm {

namespace {

constexpr int fruitless_disks = 3;
constexpr std::int64_t largest_wide = std::int64_t{1} << 40;
constexpr std::int64_t largest_units = std::int64_t{1} << 62;

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  std::int64_t operator()(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
  }
  bool percent(int p) { return (*this)(0, 99) < p; }

 private:
  std::mt19937_64 engine_;
};

struct Run {
  FileTable table;
  FolderTree tree;
};

Run make_run(const FolderRunShape& shape, Random& random) {
  Run run;
  const auto names = [&] {
    return static_cast<std::uint32_t>(random(0, 3) == 0 ? random(1, std::max(1, shape.longest_name))
                                                        : random(1, 2));
  };
  std::vector<int> depth{0};
  const auto add_folder = [&](std::uint32_t parent) {
    const bool line = random.percent(shape.folder_line_percent);
    const std::uint32_t entries = names();
    run.tree.folders.push_back({.parent = parent,
                                .name_entries = entries,
                                .has_description = line,
                                .line_length = !line               ? 0
                                               : random(0, 3) == 0 ? random(500, 1100)
                                                                   : random(2, 200)});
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
    e = names();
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
  run.tree.row_folder = row_folder;
  run.tree.row_name_entries = entries;
  create_file_table(run.table, row_folder.size());
  for (std::size_t row = 0; row < row_folder.size(); ++row) {
    if (random(0, 31) == 0) {
      set_file_missing(run.table, row);
      continue;
    }
    std::int64_t bytes = 0;
    if (entries[row] > 0) {
      bytes = shape.sizes == 0   ? random(0, 6 * 512)
              : shape.sizes == 1 ? random(100, 65536)
                                 : random(0, largest_wide);
    }
    set_file_size(run.table, row, static_cast<std::uint64_t>(bytes));
    if (shape.sizes == 2 && random(0, 7) == 0) {
      // Counts beyond 32 bits, up to 2^62 units.
      run.table.sector_units[row] = random(0, largest_units);
      run.table.kb_units[row] = random(0, largest_units);
    }
    if (random.percent(shape.entry_percent)) {
      const std::int64_t length = random(0, 3) == 0 ? random(500, 1100) : random(2, 121);
      set_description(run.table, row, std::string(static_cast<std::size_t>(length - 1), 'd'));
    }
  }
  return run;
}

// Folders on the disk already: each folder with its parent there, at random.
std::vector<SimulatedFolder> loaded_folders(const FolderTree& tree, std::int64_t per_cluster,
                                            std::int64_t root_entries, Random& random) {
  std::vector<SimulatedFolder> folders(tree.folders.size());
  folders[root_folder] = {.exists = true,
                          .has_list = random(0, 3) == 0,
                          .inner_run = random(0, 2) == 0 ? random(0, 8) : 0,
                          .free_at_end = random(0, root_entries),
                          .fixed_size = true};
  for (std::size_t f = 1; f < folders.size(); ++f) {
    if (!folders[tree.folders[f].parent].exists || random(0, 2) != 0) {
      continue;
    }
    folders[f] = {.exists = true,
                  .has_list = random(0, 3) == 0,
                  .inner_run = random(0, 2) == 0 ? random(0, per_cluster) : 0,
                  .free_at_end = random(0, per_cluster - 1)};
  }
  return folders;
}

std::string describe(std::int64_t picks, const std::optional<std::size_t>& expected,
                     const std::optional<std::size_t>& got) {
  const auto text = [](const std::optional<std::size_t>& row) {
    return row ? std::to_string(*row) : std::string("none");
  };
  return "pick " + std::to_string(picks) + ": expected " + text(expected) + ", got " + text(got);
}

}  // namespace

FolderRunResult compare_folder_run(const FolderRunShape& shape, std::uint64_t seed,
                                   std::int64_t max_picks) {
  Random random(seed);
  Run run = make_run(shape, random);
  const FileTable& table = run.table;
  // Spines below the top folders at any size, as they take the rows.
  FolderPicker plan(run.table, run.tree, 0);
  FolderRunResult result;
  std::vector<bool> passed_over(table.rows(), false);
  int fruitless = 0;
  while (plan.waiting() != 0 && result.picks < max_picks && fruitless < fruitless_disks) {
    static constexpr std::int64_t cluster_choices[] = {512, 1024, 2048, 4096};
    const std::int64_t cluster_bytes =
        shape.cluster_bytes == 0 ? 512
                                 : cluster_choices[random(0, shape.cluster_bytes == 1 ? 1 : 3)];
    const std::int64_t per_cluster = cluster_bytes / directory_entry_bytes;
    const std::uint64_t unit = packing_unit(static_cast<std::uint64_t>(cluster_bytes));
    SimulatedDisk disk(run.tree, per_cluster);
    if (random.percent(shape.loaded_percent)) {
      disk.load(loaded_folders(run.tree, per_cluster, shape.root_entries, random),
                random(0, shape.clusters), random(0, 3) == 0 ? random(0, 2000) : 0);
    } else {
      disk.blank(shape.clusters, shape.root_entries);
    }
    plan.start_disk();
    for (std::size_t f = 0; f < run.tree.folders.size(); ++f) {
      if (!(plan.folder(f) == disk.room(f))) {
        plan.set_folder(f, disk.room(f));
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
      ++result.picks;
      if (got != expected) {
        result.same = false;
        result.difference = describe(result.picks, expected, got);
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
        continue;
      }
      if (random.percent(shape.requery_percent)) {
        free_clusters = random(0, free_clusters);
        continue;
      }
      const std::int64_t own = unit == small_unit ? table.sector_units[*got] : table.kb_units[*got];
      for (const std::uint32_t f : disk.copy(table, *got, own)) {
        plan.set_folder(f, disk.room(f));
      }
      free_clusters = disk.free_clusters();
      plan.place(*got);
      placed_any = true;
    }
    fruitless = placed_any ? 0 : fruitless + 1;
    passed_over.assign(table.rows(), false);
  }
  return result;
}

}  // namespace velm
