// What adding entries costs, and that the writer allocates exactly that.
#include "fat/folder_room.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::test_time;

TEST(FatEntriesForName, OneShortEntryOrOneMorePerThirteenUnits) {
  struct Case {
    std::string name;
    std::uint32_t entries;
  };
  const Case cases[] = {
      {.name = "README.TXT", .entries = 1},
      {.name = "readme.txt", .entries = 2},  // small letters: a long name keeps them
      {.name = "README.txt", .entries = 2},
      {.name = "1234.C", .entries = 1},
      {.name = "ReadMe.txt", .entries = 2},
      {.name = "A", .entries = 1},
      {.name = "ABCDEFGHI", .entries = 2},
      {.name = "thirteen unit", .entries = 2},
      {.name = "fourteen units", .entries = 3},
      {.name = std::string(26, 'x'), .entries = 3},
      {.name = std::string(27, 'x'), .entries = 4},
      {.name = std::string(255, 'x'), .entries = 21},
      {.name = "über.txt", .entries = 2},
      {.name = "日本語のファイル名です.txt", .entries = 3},  // 15 units
      {.name = "𝔘𝔘𝔘𝔘𝔘𝔘𝔘", .entries = 3},                     // 14 units: two each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entries_for_name(c.name), c.entries);
  }
}

TEST(FatFolderRoom, GrowthIsWhatARunOfEntriesNeedsPastTheRoom) {
  struct Case {
    const char* name;
    FolderRoom room;
    std::uint32_t entries;
    std::optional<std::uint32_t> growth;
  };
  // A run of 6 is too long for the longest run, so it starts in the tail of 3 and needs 3 more
  // entries: one cluster. A run of 19 needs 16 more, just one cluster, and 20 needs 17, so two.
  const FolderRoom folder{.longest_run = 5, .tail = 3, .entries_per_cluster = 16};
  const FolderRoom root{.longest_run = 5, .tail = 3, .entries_per_cluster = 16, .root = true};
  const Case cases[] = {
      {.name = "fits the longest run", .room = folder, .entries = 5, .growth = 0},
      {.name = "past it, into the tail", .room = folder, .entries = 6, .growth = 1},
      {.name = "a cluster past the tail", .room = folder, .entries = 19, .growth = 1},
      {.name = "one more", .room = folder, .entries = 20, .growth = 2},
      {.name = "full folder", .room = {.entries_per_cluster = 32}, .entries = 21, .growth = 1},
      {.name = "root that fits", .room = root, .entries = 5, .growth = 0},
      {.name = "root that does not", .room = root, .entries = 6, .growth = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.room.growth(c.entries), c.growth);
  }
  // '.' and '..' count too: 14 + 2 entries fill a cluster of 16, and 15 + 2 need a second.
  EXPECT_EQ(new_folder_clusters(0, 16), 1u);
  EXPECT_EQ(new_folder_clusters(14, 16), 1u);
  EXPECT_EQ(new_folder_clusters(15, 16), 2u);
  EXPECT_EQ(new_folder_clusters(30, 32), 1u);
  EXPECT_EQ(new_folder_clusters(31, 32), 2u);
}

// Before each write the lookup and the folder's room say how many clusters
// the folder grows by; the write then takes exactly those and the file's.
// Take-backs leave holes that later runs fill when they fit.
TEST(FatFolderRoom, TheWriterAllocatesWhatGrowthSays) {
  // The two formats differ in cluster size, 1024 bytes at 720 and 512 at 1440, so a cluster holds
  // 32 or 16 directory entries.
  for (const unsigned kb : {720u, 1440u}) {
    SCOPED_TRACE(kb);
    std::vector<std::uint8_t> image = testing::blank(kb);
    Volume volume = testing::open_volume(image);
    const Folder folder = volume.make_folder("Folder", test_time).value();
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937 random(kb);
    std::uniform_int_distribution<int> length(1, 60);
    std::uniform_int_distribution<int> size(0, 3000);
    // Rounds up to whole clusters; a file of 0 bytes takes none.
    const auto clusters_for = [&](std::uint32_t bytes) {
      return (bytes + volume.cluster_bytes() - 1) / volume.cluster_bytes();
    };
    std::uint32_t grown = 0;
    std::vector<std::string> written;
    for (int i = 0; i < 400; ++i) {
      // The number in front makes the names differ, so no write replaces an earlier file and gives
      // clusters back, which would upset the count below.
      const std::string name = std::to_string(i) + std::string(length(random), 'n');
      const auto bytes = static_cast<std::uint32_t>(size(random));
      const Lookup at = volume.look_up(folder, name).value();
      ASSERT_EQ(at.entries(), entries_for_name(name));
      // Taken before the write, which changes the room. The folder is not the root, so growth
      // always holds a value and can be dereferenced below.
      const std::optional<std::uint32_t> growth = volume.room(folder).growth(at.entries());
      ASSERT_EQ(at.growth(), growth);
      const std::uint32_t free = volume.free_clusters();
      if (i % 5 == 4) {
        // An append that makes a file, taken back: its entries become a hole.
        const std::string line(bytes, 'l');
        const AppendUndo undo =
            volume.append(folder, name, testing::bytes(line), test_time).value();
        // Counted before the take-back, which frees clusters again.
        EXPECT_EQ(free - volume.free_clusters(), *growth + clusters_for(bytes)) << name;
        ASSERT_TRUE(volume.take_back(folder, name, undo).ok());
      } else {
        ASSERT_TRUE(volume.write_file(at, bytes, {}, test_time).ok()) << name;
        written.push_back(name);
        EXPECT_EQ(free - volume.free_clusters(), *growth + clusters_for(bytes)) << name;
      }
      grown += *growth;
    }
    // Guards the test itself: had the folder hardly grown, the checks above would have proved
    // little.
    EXPECT_GT(grown, 10u);
    Volume reopened = testing::open_volume(image);
    const Folder again = reopened.find_folder("folder").value();
    // The reopened volume works out the room from the image alone, so this shows that the room
    // kept in memory matches what was written.
    EXPECT_EQ(reopened.room(again), volume.room(folder));
    for (const std::string& name : written) {
      EXPECT_EQ(reopened.look_up(again, name).value().kind(), Lookup::Kind::file) << name;
    }
  }
}

TEST(FatFolderRoom, TheRootNeverGrows) {
  std::vector<std::uint8_t> image = testing::blank(160);  // 64 root entries
  Volume volume = testing::open_volume(image);
  // 63 names of one short entry leave exactly one of the 64 root entries free.
  for (int i = 0; i < 63; ++i) {
    ASSERT_TRUE(volume.write_file("F" + std::to_string(i), 0, {}, test_time).ok());
  }
  EXPECT_EQ(volume.room(Folder()),
            (FolderRoom{.longest_run = 1, .tail = 1, .entries_per_cluster = 16, .root = true}));
  // "Long name" needs two entries, a long-name one and a short one, and only one is left.
  const Lookup at = volume.look_up(Folder(), "Long name").value();
  EXPECT_EQ(at.growth(), std::nullopt);
  EXPECT_EQ(volume.write_file(at, 0, {}, test_time).error(), ENOSPC);
  EXPECT_EQ(volume.make_folder(at, test_time).error(), ENOSPC);
  // The path fails at its first folder, which would need two entries in the root.
  EXPECT_EQ(volume.make_folder("Long name/inner", test_time).error(), ENOSPC);
  // "LAST" fits in the one free entry: a full root refuses by the entries a name takes, not by
  // clusters, of which the new folder gets one.
  EXPECT_TRUE(volume.make_folder("LAST", test_time).ok());
  EXPECT_EQ(volume.room(Folder()).longest_run, 0u);
}

}  // namespace
}  // namespace velm::fat
