// Replacing a file's whole contents, and the files velm never replaces.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fat/dir_entry.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::bytes;
using testing::read_path;
using testing::test_time;

// A list whose line is replaced rather than appended: the new contents go
// over the old under the same names, and writing the old ones back undoes
// it; free_clusters shows what each costs.
TEST(FatVolumeReplace, NewContentsKeepTheNamesAndTheOldOnesComeBack) {
  std::vector<std::uint8_t> image = testing::blank(1440);
  Volume volume = testing::open_volume(image);
  const Folder folder = volume.make_folder("Project/Docs", test_time).value();
  const std::string old_list = "A.TXT first\r\nB.TXT second\r\n";
  const std::string new_list = "A.TXT first\r\nB.TXT " + std::string(600, 'n') + "\r\n";
  ASSERT_TRUE(
      volume.write_file(folder, "Descript.ion", old_list.size(), bytes(old_list), test_time).ok());
  ASSERT_TRUE(volume.write_file(folder, "Other file.txt", 1, bytes("o"), test_time).ok());
  const Lookup before = volume.look_up(folder, "DESCRIPT.ION").value();
  const std::uint32_t free = volume.free_clusters();

  struct Step {
    const char* name;  // the name written
    const std::string* contents;
    std::uint32_t free;  // free clusters after it
  };
  const Step steps[] = {
      {.name = "descript.ion", .contents = &new_list, .free = free - 1},
      {.name = "DESCRIPT.ION", .contents = &old_list, .free = free},
      {.name = "Descript.Ion", .contents = &new_list, .free = free - 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const Lookup at = volume.look_up(folder, s.name).value();
    ASSERT_EQ(at.kind(), Lookup::Kind::file);
    ASSERT_TRUE(volume.write_file(at, s.contents->size(), bytes(*s.contents), test_time).ok());
    EXPECT_EQ(volume.free_clusters(), s.free);
    EXPECT_EQ(read_path(volume, "project/docs/descript.ion"), *s.contents);
    // One file, under the same key: no new entry.
    EXPECT_EQ(volume.look_up(folder, "descript.ion").value().key(), before.key());
    EXPECT_EQ(
        volume.room(folder).longest_run,
        16u - dot_entries - entries_for_name("Descript.ion") - entries_for_name("Other file.txt"));
  }
}

// A read-only, hidden or system file is never replaced nor appended to,
// whatever its other attributes; the lookup says so first.
TEST(FatVolumeReplace, ProtectedFilesAreNeverWritten) {
  struct Case {
    const char* name;
    std::uint8_t attributes;
    bool refused;
  };
  const Case cases[] = {
      {.name = "archive", .attributes = entry::archive, .refused = false},
      {.name = "none", .attributes = 0, .refused = false},
      {.name = "read-only", .attributes = entry::read_only, .refused = true},
      {.name = "hidden", .attributes = entry::hidden, .refused = true},
      {.name = "system", .attributes = entry::system, .refused = true},
      {.name = "hidden archive", .attributes = entry::hidden | entry::archive, .refused = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = testing::blank(720);
    {
      Volume volume = testing::open_volume(image);
      ASSERT_TRUE(testing::write_path(volume, "f/FILE.TXT", "old").ok());
    }
    // FILE.TXT is the third entry of f's cluster, after '.' and '..'.
    const Layout layout = layout_of(*floppy_format(720));
    image[layout.cluster_offset(2) + 2 * 32 + entry::attributes] = c.attributes;
    const std::vector<std::uint8_t> before = image;
    Volume volume = testing::open_volume(image);
    const Folder folder = volume.find_folder("F").value();
    const Lookup at = volume.look_up(folder, "file.txt").value();
    EXPECT_EQ(at.attributes(), c.attributes);
    EXPECT_EQ(at.protected_file(), c.refused);
    const int error = c.refused ? EACCES : 0;
    EXPECT_EQ(volume.append(folder, "FILE.TXT", bytes("+"), test_time).error(), error);
    EXPECT_EQ(volume.write_file(at, 3, bytes("new"), test_time).error(),
              c.refused ? EACCES : ESTALE);
    EXPECT_EQ(volume.write_file(folder, "File.txt", 3, bytes("new"), test_time).error(), error);
    if (c.refused) {
      EXPECT_EQ(image, before);
      EXPECT_TRUE(volume.take_writes().empty());
      EXPECT_EQ(read_path(volume, "f/file.txt"), "old");
    } else {
      EXPECT_EQ(read_path(volume, "f/file.txt"), "new");
    }
  }
}

// Other programs (Windows NT, mtools) keep a small-letter 8.3 name in one
// short entry, its case in the bits of byte 12: each spelling finds that
// file, and a write of any replaces it. A name velm writes in small letters
// gets a long name instead, byte 12 clear.
TEST(FatVolumeReplace, ShortEntriesWithCaseBitsAreTheirNamesInAnyCase) {
  std::vector<std::uint8_t> image = testing::blank(1440);
  {
    Volume volume = testing::open_volume(image);
    ASSERT_TRUE(testing::write(volume, "README.TXT", "old").ok());
    ASSERT_TRUE(testing::write(volume, "MAKEFILE", "old").ok());
  }
  const Layout layout = layout_of(*floppy_format(1440));
  constexpr std::uint8_t lower_base_and_extension =
      entry::lower_case_base | entry::lower_case_extension;
  constexpr std::uint8_t lower_base = entry::lower_case_base;
  testing::short_entry(image, layout, "README  TXT").value()[entry::case_bits] =
      lower_base_and_extension;
  testing::short_entry(image, layout, "MAKEFILE   ").value()[entry::case_bits] = lower_base;
  Volume volume = testing::open_volume(image);
  const std::uint32_t free = volume.free_root_entries();
  for (const char* name : {"readme.txt", "README.TXT", "Readme.Txt", "makefile", "MakeFile"}) {
    SCOPED_TRACE(name);
    const Lookup at = volume.look_up(Folder(), name).value();
    EXPECT_EQ(at.kind(), Lookup::Kind::file);
    ASSERT_TRUE(testing::write(volume, name, name).ok());
    EXPECT_EQ(volume.free_root_entries(), free);
    EXPECT_EQ(testing::read(volume, name), name);
  }
  ASSERT_TRUE(testing::write(volume, "notes.txt", "new").ok());
  EXPECT_EQ(volume.free_root_entries(), free - 2);
  const entry::Bytes notes = testing::short_entry(image, layout, "NOTES   TXT").value();
  EXPECT_EQ(notes[entry::case_bits], 0);
  const std::size_t long_part = layout.root_offset() + 2 * directory_entry_bytes;
  EXPECT_EQ(image[long_part + entry::attributes], entry::long_name);
}

}  // namespace
}  // namespace velm::fat
