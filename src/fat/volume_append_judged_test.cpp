/*
 * Tests append() and take_back() on whole floppy images, with other files on the disk that must
 * come through unchanged. The table test grows a list, compares the image's contents, takes the
 * append back and expects the old entry and free counts again. Further tests cover many small
 * appends in a row, calls that must fail without a write, and the disk's last cluster. Each test
 * opens a Volume over its own image vector, so changes made through the volume can be checked in
 * the image.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fat/dir_entry.h"
#include "fat/layout.h"
#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::bytes;
using testing::holds_exactly;
using testing::open_volume;
using testing::read;
using testing::test_time;

constexpr LocalTime later = {.year = 2025, .month = 1, .day = 2, .hour = 3, .minute = 4};

class FatVolumeAppend : public testing::JudgedTest {};

TEST_F(FatVolumeAppend, GrowsTheListAndTakesEachAppendBack) {
  struct Case {
    const char* name;
    unsigned kb;
    std::string before;  // the list before; "<absent>" for none
    std::string appended;
    bool archived = true;  // the list has its archive bit, as our files do
  };
  // The sizes sit around cluster boundaries. On 1440 KB, with 512-byte clusters, 500 + 12 bytes
  // fill one cluster and need no new one, while 700 + 1500 go from two clusters to five. On 720
  // KB, 1000 + 3000 bytes go from one 1024-byte cluster to four.
  const Case cases[] = {
      {.name = "creates the list", .kb = 1440, .before = "<absent>", .appended = "A.TXT a\r\n"},
      {.name = "creates an empty list", .kb = 1440, .before = "<absent>", .appended = ""},
      {.name = "to an empty list", .kb = 1440, .before = "", .appended = "A.TXT a\r\n"},
      {.name = "within the last cluster",
       .kb = 1440,
       .before = "A.TXT a\r\n",
       .appended = "B.TXT b\r\n"},
      {.name = "fills the last cluster exactly",
       .kb = 1440,
       .before = std::string(500, 'a'),
       .appended = std::string(12, 'b')},
      {.name = "after a full cluster",
       .kb = 1440,
       .before = std::string(512, 'a'),
       .appended = "B.TXT b\r\n"},
      {.name = "into new clusters",
       .kb = 1440,
       .before = std::string(700, 'a'),
       .appended = patterned_bytes(1500, 1)},
      {.name = "1024-byte clusters",
       .kb = 720,
       .before = std::string(1000, 'a'),
       .appended = patterned_bytes(3000, 2)},
      {.name = "nothing", .kb = 720, .before = "A.TXT a\r\n", .appended = ""},
      {.name = "to a list a backup has cleared the archive bit of",
       .kb = 1440,
       .before = "A.TXT a\r\n",
       .appended = "B.TXT b\r\n",
       .archived = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = blank(c.kb);
    Volume volume = open_volume(image);
    ASSERT_TRUE(testing::write(volume, "FIRST.TXT", "first").ok());
    const bool absent = c.before == "<absent>";
    if (!absent) {
      ASSERT_TRUE(testing::write(volume, "DESCRIPT.ION", c.before).ok());
    }
    ASSERT_TRUE(testing::write(volume, "LAST.TXT", "last").ok());
    // Counted once all three files are in place, so that a cluster or entry not given back by
    // take_back() shows as a difference.
    const std::uint32_t free_clusters = volume.free_clusters();
    const std::uint32_t free_entries = volume.free_root_entries();
    // The list's directory entry, when there is one.
    std::span<std::uint8_t> entry_bytes;
    if (!absent) {
      // A view into the image, not a copy: it shows the entry as it stands at each later
      // comparison. For an absent list it stays empty, and the comparison below holds trivially.
      entry_bytes =
          std::span(image).subspan(layout_of(*floppy_format(c.kb)).root_offset() +
                                       *volume.slot_of("DESCRIPT.ION") * directory_entry_bytes,
                                   directory_entry_bytes);
      if (!c.archived) {
        // Changed in the image directly, after the write. Taking the append back must restore the
        // cleared bit too, from previous_attributes.
        entry_bytes[entry::attributes] &= ~entry::archive;
      }
    }
    const std::vector<std::uint8_t> entry_before(entry_bytes.begin(), entry_bytes.end());

    const Result<AppendUndo> undo = volume.append("DESCRIPT.ION", bytes(c.appended), later);
    ASSERT_TRUE(undo.ok()) << undo.error();
    EXPECT_EQ(undo->created, absent);
    // A created list leaves previous_size at zero, and take_back() goes by the created mark
    // instead.
    EXPECT_EQ(undo->previous_size, absent ? 0 : c.before.size());
    const std::string after = (absent ? "" : c.before) + c.appended;
    EXPECT_EQ(read(volume, "DESCRIPT.ION"), after);
    EXPECT_TRUE(holds_exactly(
        image, {{"FIRST.TXT", "first"}, {"DESCRIPT.ION", after}, {"LAST.TXT", "last"}}));

    // Spelled in another letter case than at the append, so the lookup has to match names
    // regardless of case.
    ASSERT_TRUE(volume.take_back("Descript.Ion", *undo).ok());
    // The comparison covers the whole entry: stamps, attributes, first cluster and size.
    EXPECT_EQ(std::vector<std::uint8_t>(entry_bytes.begin(), entry_bytes.end()), entry_before);
    EXPECT_EQ(volume.free_clusters(), free_clusters);
    EXPECT_EQ(volume.free_root_entries(), free_entries);
    std::map<std::string, std::string> files = {{"FIRST.TXT", "first"}, {"LAST.TXT", "last"}};
    if (!absent) {
      files["DESCRIPT.ION"] = c.before;
    }
    EXPECT_TRUE(holds_exactly(image, files));
  }
}

TEST_F(FatVolumeAppend, ManyAppendsMakeOneContiguousList) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  std::string list;
  // The first round creates the list; the others extend it, mostly within its last cluster.
  for (int i = 0; i < 300; ++i) {
    const std::string line =
        "FILE" + std::to_string(i) + ".TXT description number " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(volume.append("DESCRIPT.ION", bytes(line), test_time).ok());
    list += line;
  }
  // Rounds up to whole clusters: the 300 lines come to 10580 bytes, which take 21 clusters of 512
  // bytes and leave 2826 of the 2847 free.
  EXPECT_EQ(volume.free_clusters(), 2847u - (list.size() + 511) / 512);
  EXPECT_TRUE(holds_exactly(image, {{"DESCRIPT.ION", list}}));
}

TEST_F(FatVolumeAppend, FailuresChangeNothing) {
  std::vector<std::uint8_t> image = blank(160);
  Volume volume = open_volume(image);
  // The filler takes 310 clusters and the 600-byte list two, which leaves one free.
  const std::string filler = patterned_bytes(310 * 512, 1);
  ASSERT_TRUE(testing::write(volume, "FILLER", filler).ok());
  ASSERT_TRUE(testing::write(volume, "DESCRIPT.ION", std::string(600, 'd')).ok());
  ASSERT_EQ(volume.free_clusters(), 1u);
  (void)volume.take_writes();
  const std::vector<std::uint8_t> before = image;
  // 1600 bytes need four clusters. The list has two and one is free, so the append must fail as a
  // whole, without filling the room left in the last cluster.
  EXPECT_EQ(volume.append("DESCRIPT.ION", bytes(std::string(1000, 'x')), test_time).error(),
            ENOSPC);
  EXPECT_EQ(volume.append("bad|name", bytes("x"), test_time).error(), EINVAL);
  EXPECT_EQ(volume.take_back("ABSENT", AppendUndo{}).error(), ENOENT);
  // One byte more than the list holds: cutting back cannot make a file longer.
  EXPECT_EQ(volume.take_back("DESCRIPT.ION", AppendUndo{.previous_size = 601}).error(), EINVAL);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(volume.take_writes().empty());

  // The last free cluster takes what the list's last one has no room for.
  const std::string more = std::string(912, 'y');
  ASSERT_TRUE(volume.append("DESCRIPT.ION", bytes(more), test_time).ok());
  EXPECT_EQ(volume.free_clusters(), 0u);
  EXPECT_TRUE(
      holds_exactly(image, {{"DESCRIPT.ION", std::string(600, 'd') + more}, {"FILLER", filler}}));
}

// mtools takes a disk for no FAT disk when an entry it checks (3 up to the
// cluster count) leads to the last cluster; a chain reaches it only from an
// entry it does not check, or from the directory.
TEST_F(FatVolumeAppend, TheLastClusterIsReachedOnlyWhereMtoolsAcceptsIt) {
  std::vector<std::uint8_t> image = blank(160);
  Volume volume = open_volume(image);
  ASSERT_TRUE(testing::write(volume, "DESCRIPT.ION", std::string(600, 'd')).ok());
  ASSERT_TRUE(testing::write(volume, "FILLER", patterned_bytes(310 * 512, 1)).ok());
  ASSERT_EQ(volume.free_clusters(), 1u);
  // 1112 bytes need a third cluster and one is free, but here it could only be reached from the
  // list's own chain, through an entry that mtools checks. So the append reports a full disk.
  EXPECT_EQ(volume.append("DESCRIPT.ION", bytes(std::string(512, 'x')), test_time).error(), ENOSPC);
  // Short enough for one cluster, so the directory entry leads straight to the last cluster and no
  // FAT entry does.
  ASSERT_TRUE(testing::write(volume, "LAST", "the first cluster of its file").ok());
  EXPECT_EQ(volume.free_clusters(), 0u);
  EXPECT_TRUE(holds_exactly(image, {{"DESCRIPT.ION", std::string(600, 'd')},
                                    {"FILLER", patterned_bytes(310 * 512, 1)},
                                    {"LAST", "the first cluster of its file"}}));
}

}  // namespace
}  // namespace velm::fat
