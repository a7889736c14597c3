// Seeded random trees with description lines for files and for folders (some
// longer than a cluster), files larger than a disk among them, onto small
// images with -r --split (and --together): no disk refuses what the rule
// chose, the plan's log is the series' log, every image passes fsck.fat -n,
// and velm's restore gives every file back. A failure names its seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/tree_run.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

namespace fs = std::filesystem;
using fat::testing::check_image;

constexpr int trees = 24;

std::size_t below(std::mt19937& random, std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

// Up to 8 folders at most 3 deep below "t", 0 to 3 files each; a file is
// larger than a 360 KB disk one time in 12. Half of the folders have a line
// in their parent's list, one line in four longer than a 1024-byte cluster.
SourceTree random_tree(std::mt19937& random) {
  SourceTree tree;
  std::vector<std::string> folders{"t"};
  std::vector<int> depth{0};
  const std::size_t count = 1 + below(random, 8);
  const auto line_text = [&](const std::string& name) {
    const std::size_t length =
        below(random, 4) == 0 ? 1000 + below(random, 900) : below(random, 60);
    return name + " " + std::string(length, static_cast<char>('a' + below(random, 26)));
  };
  for (std::size_t f = 0; f < count; ++f) {
    std::size_t parent = below(random, folders.size());
    while (depth[parent] >= 3) {
      parent = below(random, folders.size());
    }
    const std::string name = below(random, 3) == 0 ? "folder with a long name " + std::to_string(f)
                                                   : "d" + std::to_string(f);
    const std::string path = folders[parent] + "/" + name;
    if (below(random, 2) == 0) {
      const std::string quoted = name.find(' ') != std::string::npos ? '"' + name + '"' : name;
      tree.lists[folders[parent]].push_back(line_text(quoted));
    }
    folders.push_back(path);
    depth.push_back(depth[parent] + 1);
  }
  for (std::size_t f = 0; f < folders.size(); ++f) {
    const std::size_t files = below(random, 4);
    for (std::size_t i = 0; i < files; ++i) {
      const std::string name = "file" + std::to_string(i) + ".bin";
      const std::size_t bytes =
          below(random, 12) == 0 ? 400'000 + below(random, 600'000) : below(random, 120'000);
      tree.files[folders[f] + "/" + name] =
          patterned_bytes(bytes, static_cast<unsigned>(random() & 0xffff));
      if (below(random, 3) == 0) {
        tree.lists[folders[f]].push_back(line_text(name));
      }
    }
    if (files == 0 && f != 0) {
      tree.empty_folders.insert(folders[f]);
    }
  }
  return tree;
}

class RandomTrees : public TreeRun {};

TEST_F(RandomTrees, NoDiskRefusesWhatTheRuleChoseAndTheSetComesBack) {
  for (int seed = 1; seed <= trees; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const SourceTree tree = random_tree(random);
    const std::string run_dir = "run" + std::to_string(seed);
    fs::create_directories(path(run_dir));
    SourceTree placed;
    for (const auto& [path, contents] : tree.files) {
      placed.files[run_dir + "/" + path] = contents;
    }
    for (const std::string& folder : tree.empty_folders) {
      placed.empty_folders.insert(run_dir + "/" + folder);
    }
    for (const auto& [folder, lines] : tree.lists) {
      placed.lists[run_dir + "/" + folder] = lines;
    }
    write_tree(placed);
    const std::string format = seed % 3 == 0 ? "--format=720" : "--format=360";
    std::vector<std::string> shape{format, "-r", "--split"};
    if (seed % 2 == 0) {
      shape.push_back("--together");
    }
    const std::string pattern = run_dir + "/disk%02d.img";
    const std::string source = run_dir + "/t";
    std::vector<std::string> plan_words = shape;
    plan_words.insert(plan_words.end(),
                      {"--dry-run", "-log:" + run_dir + "/plan.log", source, "a:"});
    std::vector<std::string> series_words = shape;
    series_words.insert(series_words.end(), {"-log:" + run_dir + "/disks.log", source, "a:"});

    const ProcessResult plan = run(plan_words, pattern);
    ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
    const ProcessResult series = run(series_words, pattern);
    ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
    EXPECT_EQ(series.output.find("Warning"), std::string::npos) << series.output;
    EXPECT_EQ(file_text(path(run_dir + "/plan.log")), file_text(path(run_dir + "/disks.log")));
    for (const std::string& disk : images(pattern)) {
      const auto fsck = check_image(disk);
      EXPECT_EQ(fsck.exit_code, 0) << disk << fsck.output;
    }
    const ProcessResult back = run({"--restore=" + run_dir + "/out", "a:"}, pattern);
    ASSERT_EQ(back.exit_code, 0) << back.output << back.errors;
    expect_tree_back(path(run_dir + "/out"), tree);
  }
}

}  // namespace
}  // namespace velm::e2e
