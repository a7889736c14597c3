// Directory trees (-r) onto a numbered series of 1440 KB images and in a dry
// run: every image passes fsck.fat -n, mcopy -s of all of them gives the
// tree back byte for byte with its empty folders, each folder's list on a
// disk holds exactly the lines of what the folder holds there, and the plan's
// log is the series' log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/run_output.h"
#include "e2e/tree_run.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

namespace fs = std::filesystem;
using fat::testing::check_image;
using fat::testing::run_tool;

constexpr std::uint64_t cluster_bytes = 512;
constexpr std::uint64_t clusters_per_disk = 2847;

// Repeated names in many folders, a deep path, long folder names, empty
// folders, descriptions in several folders (for files and for folders), and
// a folder whose files need several disks.
SourceTree mixed_tree() {
  SourceTree tree;
  for (std::size_t i = 0; i < 12; ++i) {
    const std::string folder = numbered("proj/package%02d", i);
    tree.files[folder + "/copyright"] = patterned_bytes(300 + i * 97, static_cast<unsigned>(i));
    tree.files[folder + "/README"] =
        patterned_bytes(40'000 + i * 31'000, static_cast<unsigned>(50 + i));
    if (i % 3 == 0) {
      tree.lists[folder].push_back("copyright the terms of package " + std::to_string(i));
      tree.lists["proj"].push_back(numbered("package%02d", i) + " package number " +
                                   std::to_string(i));
    }
  }
  tree.files["proj/d1/d2/d3/d4/d5/d6/d7/deep file.txt"] = "deep down";
  tree.lists["proj/d1/d2/d3/d4/d5/d6/d7"].push_back("\"deep file.txt\" the deepest file");
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string folder =
        numbered("proj/A folder with a long name that takes several entries %d", i);
    tree.files[folder + "/Data file with a long name.bin"] =
        patterned_bytes(5'000 * (i + 1), static_cast<unsigned>(200 + i));
  }
  for (std::size_t i = 0; i < 5; ++i) {
    tree.files[numbered("proj/big/part%d.bin", i)] =
        patterned_bytes(600'000 + i * 1'000, static_cast<unsigned>(300 + i));
  }
  tree.lists["proj/big"].push_back("part0.bin the first part");
  tree.empty_folders = {"proj/empty", "proj/nested/also empty"};
  tree.lists["proj/nested"].push_back("\"also empty\" a folder with nothing in it");
  return tree;
}

class Trees : public TreeRun {
 protected:
  std::vector<std::string> images() const { return ImageRun::images("disk%02d.img"); }
};

TEST_F(Trees, SeriesGivesTheTreeBackAndThePlanIsItsLog) {
  const SourceTree tree = mixed_tree();
  write_tree(tree);

  const ProcessResult plan =
      run({"--dry-run", "-r", "-log:plan.log", "proj", "a:"}, "disk%02d.img");
  ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
  const ProcessResult series = run({"-r", "-log:disks.log", "proj", "a:"}, "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  EXPECT_EQ(file_text(scratch / "plan.log"), file_text(scratch / "disks.log"));
  // The rule counts the folders of each disk as they are: no image refuses a pick.
  EXPECT_EQ(series.output.find("No room"), std::string::npos) << series.output;

  const std::vector<std::string> disks = images();
  ASSERT_GE(disks.size(), 3u) << "the big folder alone needs three disks";
  EXPECT_EQ(disks.size(), disks_in_log(file_text(scratch / "disks.log")).size());

  // The bound: every file's clusters, and a cluster for each folder that holds a file.
  std::uint64_t clusters = 0;
  std::set<std::string> holding;
  for (const auto& [path, contents] : tree.files) {
    clusters += (contents.size() + cluster_bytes - 1) / cluster_bytes;
    holding.insert(fs::path(path).parent_path().string());
  }
  clusters += holding.size();
  const std::uint64_t bound = (clusters + clusters_per_disk - 1) / clusters_per_disk;
  EXPECT_LE(disks.size(), bound + 2);

  std::map<std::string, std::string> restored_files;
  std::set<std::string> restored_folders;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    SCOPED_TRACE(disks[i]);
    const auto fsck = check_image(disks[i]);
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output << fsck.errors;
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    restore(disks[i], numbered("restored%02d", i + 1), files, folders);
    // Each folder's list holds the lines of what it holds on this disk, each once.
    for (const auto& [path, contents] : files) {
      if (fs::path(path).filename() != "DESCRIPT.ION") {
        restored_files[path] = contents;
        continue;
      }
      const std::string folder = fs::path(path).parent_path().string();
      const std::vector<std::string> lines = lines_of(contents);
      std::vector<std::string> expected;
      for (const std::string& line : tree.lists.at(folder)) {
        const std::string name = folder + "/" + described_name(line);
        if (files.count(name) != 0 || folders.count(name) != 0) {
          expected.push_back(line);
        }
      }
      std::vector<std::string> got = lines;
      std::sort(got.begin(), got.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(got, expected) << folder;
    }
    // A folder with lines for what it holds here has its list here.
    for (const auto& [listed, lines] : tree.lists) {
      const std::string& folder = listed;  // a lambda may not take a structured binding
      if (folders.count(folder) == 0) {
        continue;
      }
      const bool describes_something =
          std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            const std::string name = folder + "/" + described_name(line);
            return files.count(name) != 0 || folders.count(name) != 0;
          });
      EXPECT_EQ(files.count(folder + "/DESCRIPT.ION") != 0, describes_something) << folder;
    }
    restored_folders.insert(folders.begin(), folders.end());
  }
  EXPECT_EQ(restored_files, tree.files);
  for (const std::string& folder : tree.empty_folders) {
    EXPECT_EQ(restored_folders.count(folder), 1u) << folder;
  }
}

// The commands of the README's "Getting the tree back", as a user pastes
// them: each block of indented lines of that section, run by sh in the
// images' directory.
std::vector<std::string> readme_restore_commands() {
  std::istringstream readme(file_text(VELM_README));
  std::string line;
  while (std::getline(readme, line) && line != "### Getting the tree back") {
  }
  std::vector<std::string> blocks;
  bool in_block = false;
  while (std::getline(readme, line) && line.rfind("## ", 0) != 0) {
    const bool indented = line.rfind("    ", 0) == 0;
    if (indented && !in_block) {
      blocks.emplace_back();
    }
    if (indented) {
      blocks.back() += line.substr(4) + "\n";
    }
    in_block = indented;
  }
  return blocks;
}

// velm's own restore gives back every file and every line; the loop that works without velm
// every file and folder.
TEST_F(Trees, TheReadmesCommandsGiveTheTreeBackWithEveryLine) {
  const SourceTree tree = mixed_tree();
  write_tree(tree);
  const ProcessResult series = run({"-r", "proj", "a:"}, "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  ASSERT_GE(images().size(), 3u);

  const std::vector<std::string> blocks = readme_restore_commands();
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_NE(blocks[0].find("velm --restore"), std::string::npos) << blocks[0];
  ASSERT_NE(blocks[1].find("mcopy -s"), std::string::npos) << blocks[1];
  // The loop first, then velm's restore into the same name.
  const auto looped =
      run_tool("sh", {"-e", "-c", "cd \"$1\" && eval \"$2\"", "sh", scratch.path(), blocks[1]});
  ASSERT_EQ(looped.exit_code, 0) << looped.output << looped.errors;
  expect_tree_back(scratch / "restored", tree);
  fs::remove_all(scratch / "restored");
  const std::string program = fs::path(VELM_BINARY).parent_path().string();
  const auto restored = run_tool("sh", {"-e", "-c", "cd \"$1\" && PATH=\"$3:$PATH\" && eval \"$2\"",
                                        "sh", scratch.path(), blocks[0], program});
  ASSERT_EQ(restored.exit_code, 0) << restored.output << restored.errors;

  const std::map<std::string, std::string> files = expect_tree_back(scratch / "restored", tree);
  // Every folder's list holds every line of its source list, each once (in
  // the order the disks brought them).
  for (const auto& [folder, lines] : tree.lists) {
    const auto list = files.find(folder + "/DESCRIPT.ION");
    ASSERT_NE(list, files.end()) << folder;
    std::vector<std::string> got = lines_of(list->second);
    std::vector<std::string> expected = lines;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << folder;
  }
  std::size_t lists = 0;
  for (const auto& [path, contents] : files) {
    lists += fs::path(path).filename() == "DESCRIPT.ION" ? 1 : 0;
  }
  EXPECT_EQ(lists, tree.lists.size());
}

// A disk takes a file of a name that another folder has too; two files of
// one path never meet; a folder named twice is taken once.
TEST_F(Trees, SameNamesInOtherFoldersShareADisk) {
  SourceTree tree;
  for (std::size_t i = 0; i < 30; ++i) {
    tree.files[numbered("docs/p%02d/copyright", i)] =
        patterned_bytes(1'000, static_cast<unsigned>(i));
  }
  write_tree(tree);
  const ProcessResult series = run({"-r", "-log:disks.log", "docs", "docs/", "a:"}, "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  ASSERT_EQ(images().size(), 1u);
  const std::vector<std::vector<std::string>> logged =
      disks_in_log(file_text(scratch / "disks.log"));
  ASSERT_EQ(logged.size(), 1u);
  ASSERT_EQ(logged[0].size(), 30u);
  EXPECT_EQ(logged[0].front().rfind("docs/p", 0), 0u);
}

// No folder on a disk holds more than FAT's 65,536 entries ('.' and '..'
// among them): 70,000 empty files of one folder go 65,534 onto the first
// 2880 KB disk, the rest onto the next, in the plan as in the series.
TEST_F(Trees, AFolderHoldsNoMoreEntriesThanFatReads) {
  fs::create_directories(scratch / "big");
  for (int i = 0; i < 70'000; ++i) {
    scratch.write(numbered("big/F%05d", static_cast<std::size_t>(i)), "");
  }
  const ProcessResult plan =
      run({"--dry-run", "--format=2880", "-r", "-log:plan.log", "big", "a:"}, "disk%02d.img");
  ASSERT_EQ(plan.exit_code, 0) << plan.errors;
  const ProcessResult series =
      run({"--format=2880", "-r", "-log:disks.log", "big", "a:"}, "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.errors;
  EXPECT_EQ(file_text(scratch / "plan.log"), file_text(scratch / "disks.log"));
  const std::vector<std::vector<std::string>> logged =
      disks_in_log(file_text(scratch / "disks.log"));
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].size(), 65'534u);
  EXPECT_EQ(logged[1].size(), 70'000u - 65'534u);
  EXPECT_EQ(series.output.find("No room"), std::string::npos);
  for (const std::string& disk : images()) {
    const auto fsck = check_image(disk);
    EXPECT_EQ(fsck.exit_code, 0) << disk << fsck.output;
  }
}

// Folders whose names FAT takes for one path keep their own files: a literal
// name that is another folder's alias, and two names that FAT folds alike,
// each on disks where it is a folder of its own. The pair is named and the
// run fails; the disks give every file back where it was.
TEST_F(Trees, FolderNamesThatMeetOnFatKeepTheirOwnFiles) {
  SourceTree tree;
  tree.files["src/a long folder name/q.txt"] = "q in the long folder";
  tree.files["src/ALONGF~1/lit.txt"] = "lit in the folder named like the alias";
  tree.files["src/Foo/x.txt"] = "x of Foo";
  tree.files["src/foo/x.txt"] = "x of foo";
  tree.files["src/foo/y.txt"] = "y of foo";
  write_tree(tree);
  const ProcessResult plan = run({"--dry-run", "-r", "-log:plan.log", "src", "a:"}, "disk%02d.img");
  const ProcessResult series = run({"-r", "-log:disks.log", "src", "a:"}, "disk%02d.img");
  EXPECT_EQ(series.exit_code, 1) << series.output << series.errors;
  EXPECT_EQ(plan.exit_code, 1);
  EXPECT_NE(series.output.find("Warning: src/Foo and src/foo are the same path on a FAT disk.\n"),
            std::string::npos)
      << series.output;
  EXPECT_EQ(series.output.find("ALONGF~1 are the same path"), std::string::npos);
  EXPECT_EQ(file_text(scratch / "plan.log"), file_text(scratch / "disks.log"));
  std::map<std::string, std::string> restored;
  for (const std::string& disk : images()) {
    SCOPED_TRACE(disk);
    const auto fsck = check_image(disk);
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output << fsck.errors;
    const fs::path out = scratch / "restored";
    fs::create_directories(out);
    const auto copied = run_tool("mcopy", {"-s", "-n", "-m", "-i", disk, "::*", out.string()});
    ASSERT_EQ(copied.exit_code, 0) << copied.errors;
  }
  std::set<std::string> folders;
  read_directory(scratch / "restored", restored, folders);
  EXPECT_EQ(restored, tree.files);
}

// The run's own images are never its sources: a series in a folder of the
// tree, and an image named as a path word, are left out with a warning each.
TEST_F(Trees, TheRunsOwnImagesAreNotItsSources) {
  SourceTree tree;
  tree.files["src/a.txt"] = patterned_bytes(5'000, 1);
  tree.files["src/sub/b.txt"] = patterned_bytes(900'000, 2);
  write_tree(tree);
  fs::create_directories(scratch / "src/out");
  const ProcessResult first = run({"-r", "src", "a:"}, "src/out/disk%02d.img");
  ASSERT_EQ(first.exit_code, 0) << first.output << first.errors;
  ASSERT_TRUE(fs::exists(scratch / "src/out/disk01.img"));
  fs::rename(scratch / "src/out/disk01.img", scratch / "src/out/disk07.img");
  const ProcessResult again =
      run({"-r", "-log:disks.log", "src", "src/out/disk07.img", "a:"}, "src/out/disk%02d.img");
  EXPECT_EQ(again.exit_code, 0) << again.output << again.errors;
  EXPECT_NE(again.output.find("Warning: src/out/disk07.img is an image of this run: not copied.\n"),
            std::string::npos)
      << again.output;
  EXPECT_EQ(again.output.find("changed since"), std::string::npos) << again.output;
  const std::string log = file_text(scratch / "disks.log");
  EXPECT_EQ(log.find(".img"), std::string::npos) << log;
  for (const char* image : {"src/out/disk01.img", "src/out/disk07.img"}) {
    const auto fsck = check_image(scratch / image);
    EXPECT_EQ(fsck.exit_code, 0) << image << fsck.output;
  }
}

// A folder whose files fill a disk to its last cluster: 11 clusters free,
// a file of 10 and the one its folder grows by. The folder's new cluster
// cannot be the disk's last, which an entry mtools checks may not lead to;
// the file's own chain can begin there.
TEST_F(Trees, AFileWhoseNeedFitsTheRoomIsPlaced) {
  SourceTree tree;
  const auto add = [&](const char* name, std::size_t clusters) {
    tree.files[std::string("FLAT/") + name] =
        patterned_bytes(clusters * cluster_bytes, static_cast<unsigned>(tree.files.size()));
  };
  add("BIG.BIN", 108);
  for (int i = 1; i <= 29; ++i) {
    add(numbered("M%02d.BIN", static_cast<std::size_t>(i)).c_str(), 94);
  }
  for (int i = 1; i <= 5; ++i) {
    add(numbered("T%d.BIN", static_cast<std::size_t>(i)).c_str(), 10);
  }
  for (int i = 1; i <= 3; ++i) {
    add(numbered("O%d.BIN", static_cast<std::size_t>(i)).c_str(), 1);
  }
  write_tree(tree);

  const ProcessResult plan =
      run({"--dry-run", "-r", "-log:plan.log", "FLAT", "a:"}, "disk%02d.img");
  ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
  const ProcessResult series = run({"-r", "-log:disks.log", "FLAT", "a:"}, "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  EXPECT_EQ(file_text(scratch / "plan.log"), file_text(scratch / "disks.log"));
  for (const ProcessResult* run : {&plan, &series}) {
    EXPECT_EQ(run->output.find("No room"), std::string::npos) << run->output;
    // The first disk is full to its last cluster.
    EXPECT_NE(run->output.find("Unused space on disk ...: 0\n"), std::string::npos) << run->output;
  }
  const std::vector<std::string> disks = images();
  ASSERT_EQ(disks.size(), 2u);
  std::map<std::string, std::string> restored;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    SCOPED_TRACE(disks[i]);
    EXPECT_EQ(fat::testing::fsck_reports(check_image(disks[i])), std::vector<std::string>());
    std::set<std::string> folders;
    restore(disks[i], numbered("restored%02d", i + 1), restored, folders);
  }
  EXPECT_EQ(restored, tree.files);
}

}  // namespace
}  // namespace velm::e2e
