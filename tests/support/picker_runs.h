// Test and fuzz helper: what the compared runs of the folder picker and the
// together picker share: their seeded numbers, the rows' sizes and entries,
// and the disks they start on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "support/simulated_disk.h"

namespace velm {

// Disks in a row on which nothing is placed before a run gives up.
inline constexpr int fruitless_disks = 3;

class RunRandom {
 public:
  explicit RunRandom(std::uint64_t seed) : engine_(seed) {}
  // A number in [low, max(low, high)].
  std::int64_t operator()(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, std::max(low, high))(engine_);
  }
  bool percent(int p) { return (*this)(0, 99) < p; }
  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

// A name's entries: 1 or 2, one time in four up to `longest_name`.
std::uint32_t random_name_entries(int longest_name, RunRandom& random);

// A folder below `parent`, with a line in its parent's list at `line_percent` (one line in four
// longer than a 512-byte cluster).
TreeFolder random_folder(std::uint32_t parent, int longest_name, int line_percent,
                         RunRandom& random);

// The rows' folders and name entries laid out in `order` (a permutation of their places).
void reorder_rows(std::vector<std::uint32_t>& row_folder, std::vector<std::uint32_t>& entries,
                  const std::vector<std::size_t>& order);

// The places 0 to count - 1, in order.
std::vector<std::size_t> places(std::size_t count);

// A cluster's bytes by `choice`: 0, 512; 1, 512 or 1024; 2, any of 512 to 4096.
std::int64_t random_cluster_bytes(int choice, RunRandom& random);

// The table of rows of `entries` name entries each (0: an empty folder's row): one in 32
// missing, sizes by `sizes` (0: tiny, 1: floppy files, 2: wide, some beyond 32 bits), a
// description entry at `entry_percent`.
void fill_random_rows(FileTable& table, const std::vector<std::uint32_t>& entries, int sizes,
                      int entry_percent, RunRandom& random);

// A disk of `clusters` and `root_entries`, at `loaded_percent` one that holds folders already
// (each with its parent there, at random) and fewer clusters.
void start_random_disk(SimulatedDisk& disk, const FolderTree& tree, std::int64_t per_cluster,
                       std::int64_t clusters, std::int64_t root_entries, int loaded_percent,
                       RunRandom& random);

// "pick N: expected R, got S" for the first pick that differs.
std::string pick_difference(std::int64_t picks, const std::optional<std::size_t>& expected,
                            const std::optional<std::size_t>& got);

}  // namespace velm
