// Long-name entries that no short entry of theirs follows (what a write cut
// off between two clusters leaves, or another program) are free entries:
// counted as room, written over by new entries, and those left right after
// new entries deleted, so that fsck.fat finds nothing on the disk afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::holds_exactly;
using testing::open_volume;
using testing::write;

class FatOrphanedEntries : public testing::JudgedTest {};

TEST_F(FatOrphanedEntries, AreFreeForNewEntries) {
  // In the root: F1 (entry 0), "Orphan to be.txt" (its two long-name entries
  // 1 and 2, its short entry ORPHAN~1.TXT 3), F2 (4).
  enum class Damage { short_entry_deleted, short_entry_renamed };
  struct Case {
    const char* name;
    Damage damage;
    std::string written;                               // the new name
    FolderRoom room;                                   // of the root before it is written
    std::uint32_t slot;                                // of its short entry
    std::optional<std::uint32_t> gone = std::nullopt;  // an orphaned part deleted after it
    bool kept_orphan = false;                          // the new entries do not meet the parts
  };
  const FolderRoom deleted_room{
      .longest_run = 219, .tail = 219, .entries_per_cluster = 16, .root = true};
  const Case cases[] = {
      {.name = "a short name over the first part",
       .damage = Damage::short_entry_deleted,
       .written = "NEW.TXT",
       .room = deleted_room,
       .slot = 1,
       .gone = 2},
      {.name = "a long name over both parts",
       .damage = Damage::short_entry_deleted,
       .written = "New file.txt",
       .room = deleted_room,
       .slot = 2},
      {.name = "a long name into the free entries past the parts",
       .damage = Damage::short_entry_deleted,
       .written = "A name of four entries.text",
       .room = deleted_room,
       .slot = 8,
       .kept_orphan = true},
      {.name = "parts before the short entry of another name: a short name",
       .damage = Damage::short_entry_renamed,
       .written = "NEW.TXT",
       .room = {.longest_run = 219, .tail = 219, .entries_per_cluster = 16, .root = true},
       .slot = 1,
       .gone = 2},
      {.name = "parts before the short entry of another name: a long name",
       .damage = Damage::short_entry_renamed,
       .written = "New file.txt",
       .room = {.longest_run = 219, .tail = 219, .entries_per_cluster = 16, .root = true},
       .slot = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = blank(1440);
    const Layout layout = layout_of(*floppy_format(1440));
    std::map<std::string, std::string> files = {{"F1", "F1"}, {"F2", "F2"}};
    {
      Volume making = open_volume(image);
      for (const char* name : {"F1", "Orphan to be.txt", "F2"}) {
        ASSERT_TRUE(write(making, name, name).ok());
      }
    }
    const std::optional<entry::Bytes> orphaned = testing::short_entry(image, layout, "ORPHAN~1TXT");
    ASSERT_TRUE(orphaned);
    if (c.damage == Damage::short_entry_deleted) {
      (*orphaned)[entry::name] = entry::deleted_mark;
      testing::set_fat(image, layout, get16(*orphaned, entry::first_cluster), free_cluster);
    } else {
      (*orphaned)[7] = '2';
      files["ORPHAN~2.TXT"] = "Orphan to be.txt";
    }
    Volume volume = open_volume(image);
    EXPECT_EQ(volume.free_root_entries(), c.damage == Damage::short_entry_deleted ? 222u : 221u);
    EXPECT_EQ(volume.room(Folder()), c.room);
    EXPECT_FALSE(volume.slot_of("Orphan to be.txt"));

    ASSERT_TRUE(write(volume, c.written, "new").ok());
    files[c.written] = "new";
    EXPECT_EQ(volume.slot_of(c.written), c.slot);
    if (c.gone) {
      const std::size_t at = layout.root_offset() + *c.gone * directory_entry_bytes;
      EXPECT_EQ(image[at + entry::name], entry::deleted_mark);
    }
    if (c.kept_orphan) {
      // Where it was: what fsck.fat -a deletes.
      ScratchDirectory scratch;
      testing::save_image(scratch / "disk.img", image);
      EXPECT_EQ(testing::fsck_reports(testing::check_image(scratch / "disk.img")),
                std::vector<std::string>({"Orphaned long file name part \"Orphan to be.txt\"",
                                          "  Auto-deleting.", "Leaving filesystem unchanged."}));
      for (const auto& [name, contents] : files) {
        EXPECT_EQ(testing::copy_out(scratch / "disk.img", name), contents) << name;
      }
    } else {
      EXPECT_TRUE(holds_exactly(image, files));
    }
    std::vector<std::uint8_t> reopened = image;
    EXPECT_EQ(Volume::open(reopened).error(), 0);
  }
}

}  // namespace
}  // namespace velm::fat
