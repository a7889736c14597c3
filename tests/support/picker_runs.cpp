#include "support/picker_runs.h"

namespace velm {

namespace {

constexpr std::int64_t largest_wide = std::int64_t{1} << 40;
constexpr std::int64_t largest_units = std::int64_t{1} << 62;

std::vector<SimulatedFolder> loaded_folders(const FolderTree& tree, std::int64_t per_cluster,
                                            std::int64_t root_entries, RunRandom& random) {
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

}  // namespace

std::uint32_t random_name_entries(int longest_name, RunRandom& random) {
  return static_cast<std::uint32_t>(random(0, 3) == 0 ? random(1, std::max(1, longest_name))
                                                      : random(1, 2));
}

TreeFolder random_folder(std::uint32_t parent, int longest_name, int line_percent,
                         RunRandom& random) {
  const bool line = random.percent(line_percent);
  const std::uint32_t entries = random_name_entries(longest_name, random);
  const std::int64_t length = !line ? 0 : random(0, 3) == 0 ? random(500, 1100) : random(2, 200);
  return {
      .parent = parent, .name_entries = entries, .has_description = line, .line_length = length};
}

void reorder_rows(std::vector<std::uint32_t>& row_folder, std::vector<std::uint32_t>& entries,
                  const std::vector<std::size_t>& order) {
  std::vector<std::uint32_t> folders(order.size());
  std::vector<std::uint32_t> names(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    folders[i] = row_folder[order[i]];
    names[i] = entries[order[i]];
  }
  row_folder = std::move(folders);
  entries = std::move(names);
}

std::vector<std::size_t> places(std::size_t count) {
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) {
    all[i] = i;
  }
  return all;
}

std::int64_t random_cluster_bytes(int choice, RunRandom& random) {
  static constexpr std::int64_t cluster_choices[] = {512, 1024, 2048, 4096};
  return choice == 0 ? 512 : cluster_choices[random(0, choice == 1 ? 1 : 3)];
}

void fill_random_rows(FileTable& table, const std::vector<std::uint32_t>& entries, int sizes,
                      int entry_percent, RunRandom& random) {
  create_file_table(table, entries.size());
  for (std::size_t row = 0; row < entries.size(); ++row) {
    if (random(0, 31) == 0) {
      set_file_missing(table, row);
      continue;
    }
    std::int64_t bytes = 0;
    if (entries[row] > 0) {
      bytes = sizes == 0   ? random(0, 6 * 512)
              : sizes == 1 ? random(100, 65536)
                           : random(0, largest_wide);
    }
    set_file_size(table, row, static_cast<std::uint64_t>(bytes));
    if (sizes == 2 && random(0, 7) == 0) {
      table.sector_units[row] = random(0, largest_units);
      table.kb_units[row] = random(0, largest_units);
    }
    if (random.percent(entry_percent)) {
      const std::int64_t length = random(0, 3) == 0 ? random(500, 1100) : random(2, 121);
      set_description(table, row, std::string(static_cast<std::size_t>(length - 1), 'd'));
    }
  }
}

void start_random_disk(SimulatedDisk& disk, const FolderTree& tree, std::int64_t per_cluster,
                       std::int64_t clusters, std::int64_t root_entries, int loaded_percent,
                       RunRandom& random) {
  if (random.percent(loaded_percent)) {
    disk.load(loaded_folders(tree, per_cluster, root_entries, random), random(0, clusters),
              random(0, 3) == 0 ? random(0, 2000) : 0);
  } else {
    disk.blank(clusters, root_entries);
  }
}

std::string pick_difference(std::int64_t picks, const std::optional<std::size_t>& expected,
                            const std::optional<std::size_t>& got) {
  const auto text = [](const std::optional<std::size_t>& row) {
    return row ? std::to_string(*row) : std::string("none");
  };
  return "pick " + std::to_string(picks) + ": expected " + text(expected) + ", got " + text(got);
}

}  // namespace velm
