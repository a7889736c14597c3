// The FAT12 model as a dry run drives it: each disk a blank floppy whose
// metadata is reset, opened (the check on a blank disk included), then
// folders made and files planned into them until the disk is full.
// Counters: time per file (its folders made where missing, its lookup and
// its planned write), per folder made with one file in it, per disk opened,
// and per lookup in a folder of thousands of names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fat/blank_image.h"
#include "fat/geometry.h"
#include "fat/volume.h"

namespace {

using velm::fat::Folder;
using velm::fat::Lookup;
using velm::fat::Volume;

constexpr velm::fat::LocalTime plan_time{};
constexpr unsigned plan_format = 1440;
constexpr std::uint32_t files_per_folder = 20;
constexpr std::uint64_t seed = 1440;

// A planned disk: the blank metadata copied over the last disk's.
class PlanDisk {
 public:
  PlanDisk()
      : disk_(velm::fat::blank_image(*velm::fat::floppy_format(plan_format), 0)),
        metadata_(disk_.begin(), disk_.begin() + static_cast<std::ptrdiff_t>(
                                                     velm::fat::data_start_sector(
                                                         *velm::fat::floppy_format(plan_format)) *
                                                     velm::fat::sector_bytes)) {}

  Volume load() {
    std::copy(metadata_.begin(), metadata_.end(), disk_.begin());
    Volume volume = Volume::open(disk_).value();
    volume.plan_only();
    return volume;
  }

 private:
  std::vector<std::uint8_t> disk_;
  std::vector<std::uint8_t> metadata_;
};

struct PlannedFile {
  std::string folder;  // path of its folder
  std::string name;
  std::uint32_t size = 0;
};

// TREE/src/Module N/partM/... : 20 files a folder, names of both kinds,
// sizes from 100 bytes to `largest`.
std::vector<PlannedFile> tree_files(std::size_t count, std::uint32_t largest) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::uint32_t> size(100, largest);
  std::vector<PlannedFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t folder = i / files_per_folder;
    files.push_back(
        {"TREE/src/Module " + std::to_string(folder / 10) + "/part" + std::to_string(folder % 10),
         i % 2 == 0 ? "file" + std::to_string(i % 1000) + ".c"
                    : "A longer source name " + std::to_string(i) + ".cpp",
         size(random)});
  }
  return files;
}

void plan_tree(benchmark::State& state) {
  const std::vector<PlannedFile> files = tree_files(static_cast<std::size_t>(state.range(0)),
                                                    static_cast<std::uint32_t>(state.range(1)));
  PlanDisk disk;
  std::int64_t disks = 0;
  for (auto _ : state) {
    Volume volume = disk.load();
    ++disks;
    for (const PlannedFile& file : files) {
      if (std::uint64_t{file.size} >
          std::uint64_t{volume.free_clusters()} * volume.cluster_bytes()) {
        volume = disk.load();
        ++disks;
      }
      const velm::Result<Folder> folder = volume.make_folder(file.folder, plan_time);
      if (!folder.ok()) {
        state.SkipWithError("no folder");
        return;
      }
      const velm::Result<Lookup> at = volume.look_up(*folder, file.name);
      const bool written = at.ok() && volume.write_file(*at, file.size, {}, plan_time).ok();
      benchmark::DoNotOptimize(written);
    }
  }
  state.counters["disks"] =
      benchmark::Counter(static_cast<double>(disks), benchmark::Counter::kAvgIterations);
  state.counters["per_file"] = benchmark::Counter(
      static_cast<double>(files.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A new folder with one file in it, in a folder of the root, on a disk
// reset when it is full.
void folder_and_file(benchmark::State& state) {
  PlanDisk disk;
  Volume volume = disk.load();
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    names.push_back("TREE/Folder " + std::to_string(i));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    if (volume.free_clusters() < 4) {
      state.PauseTiming();
      volume = disk.load();
      state.ResumeTiming();
    }
    const Folder folder = volume.make_folder(names[next++ % names.size()], plan_time).value();
    const velm::Result<Lookup> at = volume.look_up(folder, "main.c");
    benchmark::DoNotOptimize(volume.write_file(*at, 1000, {}, plan_time).ok());
  }
}

void open_blank(benchmark::State& state) {
  PlanDisk disk;
  for (auto _ : state) {
    Volume volume = disk.load();
    benchmark::DoNotOptimize(volume.free_clusters());
  }
}

void look_up_in_big_folder(benchmark::State& state) {
  PlanDisk disk;
  Volume volume = disk.load();
  const Folder folder = volume.make_folder("big", plan_time).value();
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back("File number " + std::to_string(i));
    (void)volume.write_file(folder, names.back(), 0, {}, plan_time);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(volume.look_up(folder, names[next++ % names.size()]).ok());
  }
}

// Files up to 60 KB: about 2,000 disks; up to 1 KB: mostly the cost per file.
BENCHMARK(plan_tree)
    ->Args({100000, 60 * 1024})
    ->Args({100000, 1024})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(folder_and_file);
BENCHMARK(open_blank);
BENCHMARK(look_up_in_big_folder);

}  // namespace
