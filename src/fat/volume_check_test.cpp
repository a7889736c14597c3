// The check on open: images whose FAT or directory tree velm cannot rely on
// are refused with EUCLEAN and left as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::test_time;

// A 1440 KB disk of our making, and ways to break it.
class Disk {
 public:
  // Paths missing a folder get it on the way: Dir exists once Dir/C.TXT is written, so make_folder
  // below adds only Inner. The chains are noted while the disk is still whole, because the damage
  // done later can make a chain impossible to walk.
  Disk() : image_(testing::blank(1440)), layout_(layout_of(*floppy_format(1440))) {
    Volume volume = testing::open_volume(image_);
    for (const auto& [path, size] : files) {
      EXPECT_TRUE(testing::write_path(volume, path, std::string(size, 'x')).ok()) << path;
    }
    EXPECT_TRUE(volume.make_folder("Dir/Inner", test_time).ok());
    for (const auto& [path, size] : files) {
      chains_[path] = testing::clusters_of(volume, layout_, path);
    }
  }

  // The sizes fix the chain lengths the cases count on. With 512-byte clusters they are 3, 2, 2,
  // 0, 2 and 1, so A.TXT has a first, a middle and a last cluster to break.
  static constexpr std::pair<const char*, std::uint32_t> files[] = {
      {"A.TXT", 1500}, {"B.TXT", 600},     {"Read me.txt", 600},
      {"EMPTY", 0},    {"Dir/C.TXT", 700}, {"Dir/DESCRIPT.ION", 100},
  };

  std::vector<std::uint8_t>& image() { return image_; }
  // The path must be spelled as in `files`. Any other spelling, or EMPTY, gives an empty chain, on
  // which front() and back() are undefined.
  const std::vector<std::uint32_t>& chain(const std::string& path) { return chains_[path]; }
  // Files and folders take twelve of the 2847 clusters. The cases rely on 2000 not being among
  // them, with its FAT entry still 0.
  std::uint32_t free_cluster() const { return 2000; }

  void set_fat(std::uint32_t cluster, std::uint16_t value) {
    testing::set_fat(image_, layout_, cluster, value);
  }
  // A view into the image, so writing to it changes the disk. `stored` is the 11-byte padded form
  // without the dot: DESCRIPT.ION is "DESCRIPTION". If the name is not found the test fails, but a
  // view of the image's first bytes keeps the rest of the case from using an empty optional.
  entry::Bytes entry(const char* stored) {
    const std::optional<entry::Bytes> found = testing::short_entry(image_, layout_, stored);
    EXPECT_TRUE(found.has_value()) << "no entry " << stored;
    return found.value_or(entry::Bytes(std::span(image_).first(directory_entry_bytes)));
  }
  // Changes only the entry and leaves the FAT alone, so the two can be made to disagree. The old
  // chain stays marked as used.
  void set_start(const char* stored, std::uint32_t cluster) {
    put16(entry(stored), entry::first_cluster, static_cast<std::uint16_t>(cluster));
  }
  // The root's entry in that slot.
  entry::Bytes root_entry(std::uint32_t slot) {
    // Goes by position without looking for the end mark, so slots beyond it can be reached as
    // well.
    return entry::Bytes(std::span(image_).subspan(layout_.root_offset() + slot * 32, 32));
  }
  std::uint32_t start_of(const char* stored) { return get16(entry(stored), entry::first_cluster); }

 private:
  std::vector<std::uint8_t> image_;
  Layout layout_;
  std::map<std::string, std::vector<std::uint32_t>> chains_;
};

struct Damage {
  const char* name;
  // Changes the image bytes directly, with no Volume open on them.
  std::function<void(Disk&)> apply;
  int error;  // 0: still opens
};

TEST(FatVolumeCheck, RefusesWhatVelmCannotRelyOn) {
  // Data clusters are numbered from 2, so the last of 2847 is 2848, and 2847 + 2 is the first
  // number that does not exist. Cases with error 0 mark the limits of the check: oddities that
  // lose no live data must not keep a disk from opening.
  const Damage cases[] = {
      {.name = "as made", .apply = [](Disk&) {}, .error = 0},
      {.name = "two files of one chain",
       .apply = [](Disk& d) { d.set_start("B       TXT", d.chain("Read me.txt").front()); },
       .error = EUCLEAN},
      {.name = "a loop",
       .apply = [](Disk& d) { d.set_fat(d.chain("A.TXT").back(), d.chain("A.TXT").front()); },
       .error = EUCLEAN},
      {.name = "a chain past the last cluster",
       .apply = [](Disk& d) { d.set_fat(d.chain("A.TXT")[1], 2847 + 2); },
       .error = EUCLEAN},
      {.name = "a chain into a free cluster",
       .apply = [](Disk& d) { d.set_fat(d.chain("A.TXT").back(), d.free_cluster()); },
       .error = EUCLEAN},
      {.name = "a chain into a bad cluster",
       .apply = [](Disk& d) { d.set_fat(d.chain("A.TXT").back(), 0xFF7); },
       .error = EUCLEAN},
      {.name = "a chain into cluster 1",
       .apply = [](Disk& d) { d.set_fat(d.chain("A.TXT").back(), 1); },
       .error = EUCLEAN},
      {.name = "a chain shorter than its file",
       .apply = [](Disk& d) { d.set_fat(d.chain("A.TXT").front(), end_of_chain); },
       .error = EUCLEAN},
      {.name = "a chain longer than its file",
       .apply =
           [](Disk& d) {
             // 1500 bytes need three clusters, and this hangs a fourth on the end.
             d.set_fat(d.chain("A.TXT").back(), static_cast<std::uint16_t>(d.free_cluster()));
             // Without an end here the chain would run into a free cluster, which is an earlier
             // case, and the length would not be what is tested.
             d.set_fat(d.free_cluster(), end_of_chain);
           },
       .error = EUCLEAN},
      {.name = "an empty file with a cluster",
       .apply =
           [](Disk& d) {
             // A file of size 0 has first cluster 0, so a valid one-cluster chain is already one
             // too many.
             d.set_start("EMPTY      ", d.free_cluster());
             d.set_fat(d.free_cluster(), end_of_chain);
           },
       .error = EUCLEAN},
      {.name = "a file without its clusters",
       .apply = [](Disk& d) { d.set_start("A       TXT", 0); },
       .error = EUCLEAN},
      {.name = "a first cluster past the last",
       .apply = [](Disk& d) { d.set_start("A       TXT", 2847 + 2); },
       .error = EUCLEAN},
      {.name = "a folder without a cluster",
       .apply = [](Disk& d) { d.set_start("INNER      ", 0); },
       .error = EUCLEAN},
      {.name = "a folder in itself",
       .apply = [](Disk& d) { d.set_start("INNER      ", d.start_of("DIR        ")); },
       .error = EUCLEAN},
      {.name = "a list sharing a cluster with a file",
       .apply = [](Disk& d) { d.set_start("DESCRIPTION", d.chain("Dir/C.TXT").back()); },
       .error = EUCLEAN},
      {.name = "a bad media byte",
       .apply = [](Disk& d) { d.image()[boot::media] = 0xF1; },
       .error = EUCLEAN},
      {.name = "a FAT of another media byte",
       .apply = [](Disk& d) { d.set_fat(0, 0xFF8); },
       .error = EUCLEAN},
      {.name = "0xF9 in the FAT of a disk of 0xF0, as mtools takes it",
       .apply = [](Disk& d) { d.set_fat(0, 0xFF9); },
       .error = 0},
      {.name = "0xF0 in the FAT of a disk of 0xF9",
       .apply =
           [](Disk& d) {
             // The reverse of the case above: 0xF9 in the FAT is accepted for a boot sector of
             // 0xF0, but not the other way round.
             d.image()[boot::media] = 0xF9;
             d.set_fat(0, 0xFF0);
           },
       .error = EUCLEAN},
      {.name = "media 0xF8 in both",
       .apply =
           [](Disk& d) {
             // Both places have to change. 0xFF8 in the FAT alone is refused two cases up.
             d.image()[boot::media] = 0xF8;
             d.set_fat(0, 0xFF8);
           },
       .error = 0},
      {.name = "two files of one short name",
       .apply = [](Disk& d) { std::copy_n("A       TXT", 11, d.entry("B       TXT").begin()); },
       .error = EUCLEAN},
      {.name = "a short name that is another file's long name",
       .apply = [](Disk& d) { std::copy_n("READ ME TXT", 11, d.entry("B       TXT").begin()); },
       .error = EUCLEAN},
      {.name = "a short name in small letters",
       .apply = [](Disk& d) { std::copy_n("b       txt", 11, d.entry("B       TXT").begin()); },
       .error = 0},
      {.name = "something past the end mark",
       .apply =
           [](Disk& d) {
             // The root holds five names, none longer than 13 characters, so they fill at most ten
             // slots and slot 20 lies well past the end mark.
             const entry::Bytes past = d.root_entry(20);
             std::copy_n("GHOST   TXT", 11, past.begin());
             past[entry::attributes] = entry::archive;
           },
       .error = EUCLEAN},
      {.name = "a deleted entry past the end mark",
       .apply = [](Disk& d) { std::copy_n("\xE5OST   TXT", 11, d.root_entry(20).begin()); },
       .error = 0},
      {.name = "a lost cluster",
       .apply = [](Disk& d) { d.set_fat(d.free_cluster(), end_of_chain); },
       .error = 0},
      {.name = "a deleted file's clusters reused",
       .apply =
           [](Disk& d) {
             // The view is taken before the name changes, since a search for "B       TXT" would
             // no longer find the entry afterwards.
             const entry::Bytes gone = d.entry("B       TXT");
             gone[0] = entry::deleted_mark;
             // The deleted entry now points into A.TXT's chain, which would be a shared cluster if
             // B.TXT were live. B.TXT's own clusters stay marked in the FAT as lost ones.
             put16(gone, entry::first_cluster, static_cast<std::uint16_t>(d.chain("A.TXT")[0]));
           },
       .error = 0},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    // A new disk for each case, so that no damage carries over to the next.
    Disk disk;
    c.apply(disk);
    // Copied after the damage and before the open, so the last comparison shows that opening
    // changes nothing, whether it succeeds or fails.
    const std::vector<std::uint8_t> before = disk.image();
    EXPECT_EQ(Volume::open(disk.image()).error(), c.error);
    EXPECT_EQ(disk.image(), before);
  }
}

// Deep trees are looked through without recursion, and what passes the
// check is what velm then writes on.
TEST(FatVolumeCheck, ADeepTreePassesAndTakesWrites) {
  std::vector<std::uint8_t> image = testing::blank(720);
  std::string path = "d";
  {
    // This volume ends with the block, so the open below has to check the finished tree from the
    // image alone.
    Volume volume = testing::open_volume(image);
    for (int depth = 0; depth < 300; ++depth) {
      path += "/d" + std::to_string(depth);
    }
    ASSERT_TRUE(volume.make_folder(path, test_time).ok());
    ASSERT_TRUE(testing::write_path(volume, path + "/leaf.txt", "leaf").ok());
  }
  Volume volume = testing::open_volume(image);
  EXPECT_EQ(testing::read_path(volume, path + "/LEAF.TXT"), "leaf");
  // 301 folders, "d" and d0 to d299, take one cluster each, and the leaf takes one more: 302.
  EXPECT_EQ(volume.free_clusters(), 713u - 302);
}

}  // namespace
}  // namespace velm::fat
