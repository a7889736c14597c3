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
  // Per folder of `folders`, in order, its own line in its parent's list ("" or none: no line).
  std::vector<std::string> folder_lines = {};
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
      {.name = "a new folder's line makes its parent's list",
       .folders = {{"docs", 0}},
       .folder = 1,
       .file = "intro.txt",
       .folder_lines = {"docs the manuals"}},
      {.name = "described folders in a chain, a line longer than a cluster",
       .folders = {{"p", 0}, {"d", 1}, {"e", 2}},
       .folder = 3,
       .file = "big.bin",
       .line = "big.bin the file",
       .folder_lines = {"p the project", "d " + std::string(700, 'x'), ""}},
      {.name = "a described folder at 1024-byte clusters",
       .format_kb = 720,
       .folders = {{"p", 0}, {"d", 1}},
       .folder = 2,
       .file = "big.bin",
       .folder_lines = {"", "d A folder"}},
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
    for (std::size_t f = 0; f < c.folders.size(); ++f) {
      const auto& [name, parent] = c.folders[f];
      const std::string line = f < c.folder_lines.size() ? c.folder_lines[f] : "";
      chart.push_back(ChartFolder{.parent = parent, .name = name, .modified = 0});
      tree.folders.push_back({.parent = parent,
                              .name_entries = disk_entries_for_name(name),
                              .has_description = !line.empty(),
                              .line_length = static_cast<std::int64_t>(line.size()) + 1});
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
    // As the disk fill does: each folder made puts its line into its parent's list.
    for (const std::uint32_t folder : made) {
      if (folder - 1 < c.folder_lines.size() && !c.folder_lines[folder - 1].empty()) {
        ASSERT_TRUE(disk.put_line(chart[folder].parent, c.folder_lines[folder - 1]).ok());
      }
    }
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
