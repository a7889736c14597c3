// Trees with --together onto numbered series of 360 KB images and in dry
// runs: each folder whose files fit on a blank disk with its folders lands
// on one disk, the others file by file; every image passes fsck.fat -n,
// mcopy -s of all of them gives the tree back, each folder's list on a disk
// holds the lines of what it holds there, the lists of --lists hold what
// the images hold, the labels are on the images, and the plan's log is the
// series' log byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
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

// 30 small folders of 2 to 4 files (1 to 9 KB), some of them below a folder
// of their own with files of its own, long names, descriptions for files and
// folders, an empty folder, and a folder too large for one 360 KB disk.
SourceTree mixed_tree() {
  SourceTree tree;
  tree.files["proj/README"] = patterned_bytes(2'000, 1);
  for (std::size_t i = 0; i < 30; ++i) {
    const std::string folder =
        i < 20 ? numbered("proj/pkg%02d", i) : numbered("proj/group/A long folder name %02d", i);
    for (std::size_t f = 0; f < 2 + i % 3; ++f) {
      tree.files[folder + numbered("/file%d.txt", f)] = patterned_bytes(
          1'000 + (i * 7'919 + f * 3'571) % 8'000, static_cast<unsigned>(i * 5 + f));
    }
    if (i % 4 == 0) {
      tree.lists[folder].push_back("file0.txt the first file of folder " + std::to_string(i));
    }
    if (i % 5 == 0 && i < 20) {
      tree.lists["proj"].push_back(numbered("pkg%02d", i) + " package number " + std::to_string(i));
    }
  }
  tree.files["proj/group/notes.txt"] = patterned_bytes(3'000, 90);
  for (std::size_t i = 0; i < 5; ++i) {
    tree.files[numbered("proj/big/part%d.bin", i)] =
        patterned_bytes(100'000 + i * 1'000, static_cast<unsigned>(100 + i));
  }
  tree.lists["proj/big"].push_back("part0.bin the first part");
  tree.empty_folders = {"proj/empty"};
  return tree;
}

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }

class Together : public TreeRun {
 protected:
  // The folders the log names files of, each with the disks it stands on.
  static std::map<std::string, std::set<std::size_t>> disks_of_folders(const std::string& log) {
    std::map<std::string, std::set<std::size_t>> disks;
    const std::vector<std::vector<std::string>> logged = disks_in_log(log);
    for (std::size_t disk = 0; disk < logged.size(); ++disk) {
      for (const std::string& name : logged[disk]) {
        if (!name.empty() && name.back() != '/') {
          disks[folder_of(name)].insert(disk + 1);
        }
      }
    }
    return disks;
  }
};

TEST_F(Together, EachFolderThatFitsStaysOnOneDiskAndThePlanIsTheSeries) {
  const SourceTree tree = mixed_tree();
  write_tree(tree);
  const std::vector<std::string> options = {"--format=360", "-r", "--together", "--label=SET %d"};
  std::vector<std::string> planned = options;
  planned.insert(planned.end(),
                 {"--dry-run", "--lists=plan%02d.txt", "-log:plan.log", "proj", "a:"});
  const ProcessResult plan = run(planned, "disk%02d.img");
  ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
  std::vector<std::string> written = options;
  written.insert(written.end(), {"--lists=disk%02d.txt", "-log:disks.log", "proj", "a:"});
  const ProcessResult series = run(written, "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  const std::string log = file_text(scratch / "disks.log");
  EXPECT_TRUE(file_text(scratch / "plan.log") == log);
  EXPECT_EQ(series.output.find("No room"), std::string::npos) << series.output;

  const std::vector<std::string> disks = images("disk%02d.img");
  ASSERT_GE(disks.size(), 3u);
  EXPECT_EQ(disks.size(), disks_in_log(log).size());
  // Every folder on one disk but the one too large for a disk.
  for (const auto& [folder, on] : disks_of_folders(log)) {
    if (folder == "proj/big") {
      EXPECT_GE(on.size(), 2u);
    } else {
      EXPECT_EQ(on.size(), 1u) << folder;
    }
  }

  std::map<std::string, std::string> restored;
  std::set<std::string> restored_folders;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    SCOPED_TRACE(disks[i]);
    const auto fsck = check_image(disks[i]);
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output << fsck.errors;
    const std::string label = "SET " + std::to_string(i + 1);
    EXPECT_EQ(minfo_fields(disks[i])["disk label"], label + std::string(11 - label.size(), ' '));
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    restore(disks[i], numbered("restored%02d", i + 1), files, folders);
    // The lists of --lists name the files of the image, the plan's as the series'.
    const std::string list = file_text(scratch / numbered("disk%02d.txt", i + 1));
    EXPECT_EQ(file_text(scratch / numbered("plan%02d.txt", i + 1)), list);
    std::set<std::string> listed;
    for (const std::string& name : lines_of(list)) {
      listed.insert(name.back() == '/' ? name.substr(0, name.size() - 1) : name);
    }
    std::set<std::string> held;
    for (const auto& [name, contents] : files) {
      if (fs::path(name).filename() != "DESCRIPT.ION") {
        held.insert(name);
        restored[name] = contents;
      }
    }
    for (const std::string& folder : tree.empty_folders) {
      if (folders.count(folder) != 0) {
        held.insert(folder);
      }
    }
    EXPECT_EQ(listed, held);
    // Each folder's list holds the lines of what it holds on this disk.
    for (const auto& [folder, lines] : tree.lists) {
      std::vector<std::string> expected;
      for (const std::string& line : lines) {
        const std::string name = folder + "/" + described_name(line);
        if (files.count(name) != 0 || folders.count(name) != 0) {
          expected.push_back(line);
        }
      }
      const auto got = files.find(folder + "/DESCRIPT.ION");
      std::vector<std::string> lines_here =
          got == files.end() ? std::vector<std::string>{} : lines_of(got->second);
      std::sort(lines_here.begin(), lines_here.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(lines_here, expected) << folder;
    }
    restored_folders.insert(folders.begin(), folders.end());
  }
  EXPECT_EQ(restored, tree.files);
  EXPECT_EQ(restored_folders.count("proj/empty"), 1u);
}

// A file larger than a disk is cut into pieces in its folder, which then is
// no folder kept together; the small folders beside it are.
TEST_F(Together, PiecesOfAFileAreFilesOfAFolderTooLarge) {
  SourceTree tree;
  tree.files["set/big.iso"] = patterned_bytes(800'000, 3);
  tree.files["set/small.txt"] = patterned_bytes(5'000, 4);
  for (std::size_t i = 0; i < 12; ++i) {
    for (std::size_t f = 0; f < 3; ++f) {
      tree.files[numbered("set/d%02d", i) + numbered("/f%d.dat", f)] =
          patterned_bytes(20'000 + i * 1'000 + f * 300, static_cast<unsigned>(10 + i * 3 + f));
    }
  }
  tree.lists["set"].push_back("big.iso the image");
  write_tree(tree);
  const ProcessResult plan = run(
      {"--dry-run", "--format=360", "--split", "-r", "--together", "-log:plan.log", "set", "a:"},
      "disk%02d.img");
  ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
  const ProcessResult series =
      run({"--format=360", "--split", "-r", "--together", "-log:disks.log", "set", "a:"},
          "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  const std::string log = file_text(scratch / "disks.log");
  EXPECT_TRUE(file_text(scratch / "plan.log") == log);
  for (const auto& [folder, on] : disks_of_folders(log)) {
    EXPECT_EQ(on.size() == 1, folder != "set") << folder;
  }
  std::map<std::string, std::string> restored;
  std::set<std::string> folders;
  std::string lists;
  for (const std::string& disk : images("disk%02d.img")) {
    SCOPED_TRACE(disk);
    EXPECT_EQ(check_image(disk).exit_code, 0);
    restore(disk, "restored", restored, folders);
    lists += run_tool("mtype", {"-i", disk, "::set/DESCRIPT.ION"}).output;
  }
  std::string joined;
  for (std::size_t piece = 1; restored.count(numbered("set/big.iso.%03d", piece)) != 0; ++piece) {
    joined += restored[numbered("set/big.iso.%03d", piece)];
  }
  EXPECT_TRUE(joined == tree.files["set/big.iso"]);
  for (const auto& [name, contents] : tree.files) {
    if (name != "set/big.iso") {
      EXPECT_TRUE(restored[name] == contents) << name;
    }
  }
  EXPECT_NE(lists.find("big.iso.001 the image"), std::string::npos) << lists;
}

// 600 folders of 3 small files on 360 KB disks: -r spreads most folders over
// two disks, --together keeps each on one and needs fewer disks.
TEST_F(Together, SmallFoldersNeedFewerDisksThanWithRAlone) {
  for (std::size_t i = 0; i < 600; ++i) {
    for (std::size_t f = 0; f < 3; ++f) {
      write_file_at(numbered("small/dir%04d", i) + numbered("/file%d.dat", f),
                    std::string(100 + (i * 1'237 + f * 911) % 2'900, 'x'));
    }
  }
  const auto disks_needed = [](const std::string& output) {
    const std::size_t at = output.find("\nDisks needed: ");
    return at == std::string::npos ? 0 : std::stoul(output.substr(at + 15));
  };
  const ProcessResult alone =
      run({"-n", "-r", "--format=360", "-log:alone.log", "small", "a:"}, "disk%02d.img");
  ASSERT_EQ(alone.exit_code, 0) << alone.output << alone.errors;
  const ProcessResult together =
      run({"-n", "-r", "--together", "--format=360", "-log:together.log", "small", "a:"},
          "disk%02d.img");
  ASSERT_EQ(together.exit_code, 0) << together.output << together.errors;
  EXPECT_LT(disks_needed(together.output), disks_needed(alone.output))
      << together.output << alone.output;
  std::size_t spread = 0;
  for (const auto& [folder, on] : disks_of_folders(file_text(scratch / "alone.log"))) {
    spread += on.size() > 1 ? 1 : 0;
  }
  EXPECT_GT(spread, 300u);
  for (const auto& [folder, on] : disks_of_folders(file_text(scratch / "together.log"))) {
    EXPECT_EQ(on.size(), 1u) << folder;
  }
}

}  // namespace
}  // namespace velm::e2e
