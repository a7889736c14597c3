// The packing rule's folders term and the FAT model must agree: over the same
// folders, the clusters the term counts for a row are the clusters the
// model's folders grow by when the row is copied onto a planned disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drives/disk_names.h"
#include "drives/planned_drive.h"
#include "packing/folder_tree.h"
#include "support/disk_calls.h"

namespace velm {
namespace {

struct TreeCase {
  const char* name;
  unsigned format_kb = 1440;
  // The chart's folders after the root: name and parent.
  std::vector<std::pair<std::string, std::uint32_t>> folders = {};
  // Files already on the disk before the row: how many, in which folder (their folders made).
  std::vector<std::pair<std::uint32_t, int>> filler = {};
  std::uint32_t folder = 0;  // the row's
  std::string file = {};     // the row's name
  std::string line = {};     // the row's description line
};

TEST(FolderCosts, TheRuleCountsWhatTheModelAllocates) {
  const std::vector<TreeCase> cases = {
      {.name = "a file in the root", .folders = {}, .folder = 0, .file = "A.TXT"},
      {.name = "a new folder", .folders = {{"src", 0}}, .folder = 1, .file = "main.c"},
      {.name = "a chain of new folders with long names",
       .folders = {{"a rather long folder name", 0},
                   {"another folder with a long name", 1},
                   {"third", 2}},
       .folder = 3,
       .file = "a file with a long name.txt"},
      {.name = "a folder that is there, with room",
       .folders = {{"SRC", 0}},
       .filler = {{1, 3}},
       .folder = 1,
       .file = "MAIN.C"},
      {.name = "a folder that is there and full to its last entry",
       .folders = {{"SRC", 0}},
       .filler = {{1, 14}},
       .folder = 1,
       .file = "MAIN.C"},
      {.name = "a long name past the folder's last cluster",
       .folders = {{"SRC", 0}},
       .filler = {{1, 12}},
       .folder = 1,
       .file = "a name that takes several long name entries.txt"},
      {.name = "a described file makes its folder's list",
       .folders = {{"SRC", 0}},
       .filler = {{1, 13}},
       .folder = 1,
       .file = "MAIN.C",
       .line = "MAIN.C the program"},
      {.name = "a described file in a new folder",
       .folders = {{"docs", 0}, {"guide", 1}},
       .folder = 2,
       .file = "intro.txt",
       .line = "intro.txt where to start"},
      {.name = "1024-byte clusters",
       .format_kb = 720,
       .folders = {{"SRC", 0}},
       .filler = {{1, 29}},
       .folder = 1,
       .file = "a long file name for the last entry.txt"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FolderChart chart{ChartFolder{}};
    FolderTree tree;
    for (const auto& [name, parent] : c.folders) {
      chart.push_back(ChartFolder{.parent = parent, .name = name, .modified = 0});
      tree.folders.push_back({.parent = parent,
                              .name_entries = disk_entries_for_name(name),
                              .has_description = false});
    }
    PlannedDrive drive(c.format_kb);
    Result<std::unique_ptr<Disk>> loaded = drive.load(1, chart);
    ASSERT_TRUE(loaded.ok());
    Disk& disk = **loaded;
    for (const auto& [folder, count] : c.filler) {
      for (int i = 0; i < count; ++i) {
        const std::string path = "/f";
        ASSERT_TRUE(copy_in_made(disk, folder, "F" + std::to_string(i) + ".TXT", path).ok());
      }
    }
    std::vector<FolderRoom> rooms;
    for (std::uint32_t folder = 0; folder < chart.size(); ++folder) {
      rooms.push_back(disk.folder_room(folder));
    }
    const std::optional<std::int64_t> term =
        path_clusters(tree, rooms, rooms[root_folder].entries_per_cluster, c.folder,
                      disk_entries_for_name(c.file), !c.line.empty());
    ASSERT_TRUE(term.has_value());

    const std::int64_t before = disk.room()->free_clusters;
    Place place = disk.place(c.folder, c.file);
    std::vector<std::uint32_t> made;
    ASSERT_TRUE(disk.make_folders(place, made).ok());
    std::int64_t list_clusters = 0;
    if (!c.line.empty()) {
      ASSERT_TRUE(put_line(disk, c.line, c.folder).ok());
      list_clusters = 1;  // a new list of one short line
    }
    const std::string source = "/src/file";
    ASSERT_TRUE(disk.copy_in(place, {source, 1}, [] {}).ok());
    const std::int64_t data_clusters = 1;
    EXPECT_EQ(before - disk.room()->free_clusters - data_clusters - list_clusters, *term);
  }
}

}  // namespace
}  // namespace velm
