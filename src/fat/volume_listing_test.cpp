// A folder read back: its entries by the names a reader shows, the folders
// they lead to and their data; and a file taken off.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/fat_time.h"
#include "fat/layout.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::open_volume;
using testing::test_time;
using testing::write_path;

std::string data_of(std::span<const std::uint8_t> image, const Volume& volume, const Entry& entry) {
  std::string data;
  for (const WriteStep& run : volume.entry_runs(entry)) {
    data.append(reinterpret_cast<const char*>(image.data()) + run.offset, run.length);
  }
  return data.substr(0, entry.size);
}

TEST(FatVolumeListing, EntriesShowTheNamesFoldersAndDataAReaderSees) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  ASSERT_TRUE(write_path(volume, "README.TXT", "upper").ok());
  ASSERT_TRUE(write_path(volume, "A long name.txt", std::string(1300, 'l')).ok());
  ASSERT_TRUE(write_path(volume, "Dir/Inner/deep.bin", "deep").ok());
  ASSERT_TRUE(write_path(volume, "EMPTY", "").ok());
  // A short entry in small letters, as Windows NT writes "notes.txt": case bits, no long name.
  ASSERT_TRUE(write_path(volume, "NOTES.TXT", "lower").ok());
  const Layout layout = layout_of(*floppy_format(1440));
  testing::short_entry(image, layout, "NOTES   TXT").value()[entry::case_bits] =
      entry::lower_case_base | entry::lower_case_extension;
  Volume reread = open_volume(image);

  struct Expected {
    std::string name;
    bool folder;
    std::string data;
  };
  const std::vector<Expected> root = {{"README.TXT", false, "upper"},
                                      {"A long name.txt", false, std::string(1300, 'l')},
                                      {"Dir", true, ""},
                                      {"EMPTY", false, ""},
                                      {"notes.txt", false, "lower"}};
  const std::vector<Entry> entries = reread.entries(Folder());
  ASSERT_EQ(entries.size(), root.size());
  const FatStamp stamp = fat_stamp(test_time);
  for (std::size_t i = 0; i < root.size(); ++i) {
    SCOPED_TRACE(root[i].name);
    EXPECT_EQ(entries[i].name, root[i].name);
    EXPECT_EQ(entries[i].folder, root[i].folder);
    EXPECT_EQ(entries[i].date, stamp.date);
    EXPECT_EQ(entries[i].time, stamp.time);
    if (!root[i].folder) {
      EXPECT_EQ(data_of(image, reread, entries[i]), root[i].data);
    }
  }
  const Folder dir = reread.folder_of(entries[2]);
  const std::vector<Entry> below = reread.entries(dir);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].name, "Inner");
  const std::vector<Entry> deepest = reread.entries(reread.folder_of(below[0]));
  ASSERT_EQ(deepest.size(), 1u);
  EXPECT_EQ(deepest[0].name, "deep.bin");
  EXPECT_EQ(data_of(image, reread, deepest[0]), "deep");
}

TEST(FatVolumeListing, RemoveFileFreesItsEntriesAndClusters) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const std::uint32_t free_before = volume.free_clusters();
  ASSERT_TRUE(write_path(volume, "A long name.txt", std::string(1300, 'l')).ok());
  ASSERT_TRUE(write_path(volume, "KEEP.TXT", "kept").ok());
  ASSERT_TRUE(volume.make_folder("Dir", test_time).ok());

  EXPECT_TRUE(volume.remove_file(Folder(), "a LONG name.TXT").ok());
  EXPECT_EQ(volume.remove_file(Folder(), "A long name.txt").error(), ENOENT);
  EXPECT_EQ(volume.remove_file(Folder(), "Dir").error(), EISDIR);
  EXPECT_EQ(volume.free_clusters(), free_before - 2);  // KEEP.TXT and Dir
  Volume reread = open_volume(image);
  ASSERT_EQ(reread.entries(Folder()).size(), 2u);
  EXPECT_EQ(testing::read(reread, "KEEP.TXT"), "kept");
  EXPECT_EQ(reread.free_clusters(), free_before - 2);
  EXPECT_EQ(reread.free_root_entries(), 224u - 3u);  // KEEP.TXT, and Dir with its long name
}

}  // namespace
}  // namespace velm::fat
