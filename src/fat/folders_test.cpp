// Folders in memory: made as DOS and mtools make them, found by path, and
// holding files as the root does.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::open_volume;
using testing::read_path;
using testing::test_time;
using testing::write_path;

// The short entry the lookup of a name in the folder found.
entry::ConstBytes entry_of(std::span<const std::uint8_t> image, std::uint64_t offset) {
  // Exactly one directory entry, beginning `offset` bytes into the image.
  return entry::ConstBytes(image.subspan(offset, directory_entry_bytes));
}

TEST(FatFolders, DotEntriesAsDosAndMtoolsWriteThem) {
  std::vector<std::uint8_t> image = blank(720);
  Volume volume = open_volume(image);
  const Layout layout = layout_of(*floppy_format(720));
  ASSERT_TRUE(volume.make_folder("Sub/Inner", test_time).ok());

  // Sub takes cluster 2, Inner cluster 3; Sub's entry is its long name and
  // its alias SUB (one short entry with case bits would do: "Sub" is mixed).
  const entry::ConstBytes sub = entry_of(image, layout.root_offset() + 32);
  // A short name is stored as 8 + 3 characters padded with spaces, without a dot.
  EXPECT_EQ(std::string(sub.begin(), sub.begin() + 11), "SUB        ");
  EXPECT_EQ(sub[entry::attributes], entry::directory);
  EXPECT_EQ(get16(sub, entry::first_cluster), 2);
  // A folder's size field stays 0 although it has a cluster; its length is known only from its
  // chain.
  EXPECT_EQ(get32(sub, entry::size), 0u);
  const FatStamp stamp = fat_stamp(test_time);
  struct Dot {
    std::uint32_t cluster;
    std::uint32_t entry;
    const char* name;
    std::uint16_t points_to;
  };
  // '.' points to the folder's own cluster and '..' to its parent's. The parent of Sub is the
  // root, which has no cluster number, so its '..' holds 0.
  const Dot dots[] = {
      {.cluster = 2, .entry = 0, .name = ".          ", .points_to = 2},
      {.cluster = 2, .entry = 1, .name = "..         ", .points_to = 0},
      {.cluster = 3, .entry = 0, .name = ".          ", .points_to = 3},
      {.cluster = 3, .entry = 1, .name = "..         ", .points_to = 2},
  };
  for (const Dot& d : dots) {
    SCOPED_TRACE(std::to_string(d.cluster) + " " + d.name);
    const entry::ConstBytes bytes =
        entry_of(image, layout.cluster_offset(d.cluster) + d.entry * 32);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 11), d.name);
    EXPECT_EQ(bytes[entry::attributes], entry::directory);
    EXPECT_EQ(get16(bytes, entry::first_cluster), d.points_to);
    EXPECT_EQ(get16(bytes, entry::write_date), stamp.date);
    EXPECT_EQ(get16(bytes, entry::write_time), stamp.time);
    EXPECT_EQ(get16(bytes, entry::creation_date), stamp.date);
    EXPECT_EQ(get32(bytes, entry::size), 0u);
  }
  // Sub holds '.', '..' and Inner (long name and alias); zeros after.
  const auto sub_cluster = image.begin() + static_cast<std::ptrdiff_t>(layout.cluster_offset(2));
  // The zeros matter: a first byte of 0 tells readers of a FAT folder that no entries follow, so
  // leftovers of an earlier file would be read as names.
  EXPECT_TRUE(std::all_of(sub_cluster + 4 * 32, sub_cluster + 1024, [](auto b) { return b == 0; }));
  const auto inner_cluster = image.begin() + static_cast<std::ptrdiff_t>(layout.cluster_offset(3));
  EXPECT_TRUE(
      std::all_of(inner_cluster + 2 * 32, inner_cluster + 1024, [](auto b) { return b == 0; }));
  // A blank 720 KB volume has 713 free clusters, and each of the two folders takes one.
  EXPECT_EQ(volume.free_clusters(), 713u - 2);
}

// Covers the spellings that find a folder and the error for each way a path can fail.
TEST(FatFolders, FoundByPath) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  ASSERT_TRUE(volume.make_folder("src/Long folder name/deep", test_time).ok());
  ASSERT_TRUE(write_path(volume, "src/main.c", "int main;").ok());
  struct Case {
    const char* path;
    int error;
  };
  // The empty path is the root, and a part matches in any letter case or by its alias. A missing
  // part gives ENOENT wherever it stands, and a file gives ENOTDIR both as the last part and in
  // the middle. Empty parts, '..' and forbidden characters give EINVAL, and bytes that are not
  // UTF-8 give EILSEQ.
  const Case cases[] = {
      {.path = "", .error = 0},
      {.path = "src", .error = 0},
      {.path = "SRC", .error = 0},
      {.path = "src/long folder NAME/Deep", .error = 0},
      {.path = "src/LONGFO~1", .error = 0},
      {.path = "missing", .error = ENOENT},
      {.path = "src/missing/deep", .error = ENOENT},
      {.path = "src/main.c", .error = ENOTDIR},
      {.path = "src/main.c/x", .error = ENOTDIR},
      {.path = "src//deep", .error = EINVAL},
      {.path = "/src", .error = EINVAL},
      {.path = "src/", .error = EINVAL},
      {.path = "src/..", .error = EINVAL},
      {.path = "src/a*b", .error = EINVAL},
      {.path = "src/\xFF", .error = EILSEQ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // error() is 0 for a path that is found.
    EXPECT_EQ(volume.find_folder(c.path).error(), c.error);
  }
  // Folders compare by what they are, not by the spelling that led to them.
  EXPECT_EQ(volume.find_folder("src").value(), volume.find_folder("Src").value());
  EXPECT_NE(volume.find_folder("src").value(), volume.find_folder("src/long folder name").value());
  EXPECT_TRUE(volume.find_folder("").value().is_root());
}

TEST(FatFolders, AnExistingFolderIsUsedAndAFileIsNoFolder) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const Folder made = volume.make_folder("a/b", test_time).value();
  ASSERT_TRUE(write_path(volume, "a/file", "x").ok());
  (void)volume.take_writes();
  // Taken after the pending writes are cleared, so the checks at the end show that nothing in
  // between changed the image, logged a write or used a cluster.
  const std::uint32_t free = volume.free_clusters();
  const std::vector<std::uint8_t> before = image;

  // Making a folder that exists gives that folder and writes nothing.
  EXPECT_EQ(volume.make_folder("A/B", test_time).value(), made);
  EXPECT_EQ(volume.make_folder("a/file", test_time).error(), ENOTDIR);
  EXPECT_EQ(volume.make_folder("a/file/c", test_time).error(), ENOTDIR);
  EXPECT_EQ(volume.make_folder("a/CON", test_time).error(), EINVAL);
  // The reserved name is refused with its extension too, and "new", a valid name before it, is not
  // made either.
  EXPECT_EQ(volume.make_folder("a/new/aux.txt", test_time).error(), EINVAL);
  const Folder a = volume.find_folder("a").value();
  // "B" is a folder, so each file operation on that name is refused with EISDIR, in either letter
  // case.
  EXPECT_EQ(volume.write_file(a, "B", 1, testing::bytes("x"), test_time).error(), EISDIR);
  EXPECT_EQ(volume.append(a, "b", testing::bytes("x"), test_time).error(), EISDIR);
  EXPECT_EQ(volume.read_file(a, "b").error(), EISDIR);
  EXPECT_EQ(volume.last_byte(a, "b").error(), EISDIR);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(volume.take_writes().empty());
  EXPECT_EQ(volume.free_clusters(), free);
}

// A path of missing folders is made in one change: each takes the
// clusters its entries need, and when they lack, nothing is made.
TEST(FatFolders, APathIsMadeWholeOrNotAtAll) {
  std::vector<std::uint8_t> image = blank(160);  // 313 clusters of 16 entries
  Volume volume = open_volume(image);
  const std::string long_name(200, 'L');  // 17 entries: a folder above it takes two clusters
  // Leaves 313 - 309 = 4 clusters. No data is passed, only the size, which is enough to take the
  // space.
  ASSERT_TRUE(volume.write_file("FILL", 309 * 512, {}, test_time).ok());
  (void)volume.take_writes();
  const std::vector<std::uint8_t> before = image;
  // Five clusters are needed: two for "a", whose '.', '..' and 17 entries make 19, and one each
  // for the long name, "c" and "d".
  EXPECT_EQ(volume.make_folder("a/" + long_name + "/c/d", test_time).error(), ENOSPC);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(volume.take_writes().empty());
  EXPECT_EQ(volume.find_folder("a").error(), ENOENT);

  // Without "d" the path needs exactly the four clusters left.
  const Folder made = volume.make_folder("a/" + long_name + "/c", test_time).value();
  EXPECT_EQ(volume.free_clusters(), 0u);
  EXPECT_EQ(volume.find_folder("A/" + long_name + "/C").value(), made);
  const Folder a = volume.find_folder("a").value();
  // "a" has 2 * 16 = 32 entries with 19 in use, which leaves 13.
  EXPECT_EQ(volume.room(a),
            (FolderRoom{.longest_run = 13, .tail = 13, .entries_per_cluster = 16, .root = false}));
  // "c" is empty but for '.' and '..', so 14 of its 16 entries are free.
  EXPECT_EQ(volume.room(made).tail, 14u);
  Volume reopened = open_volume(image);
  EXPECT_TRUE(reopened.find_folder("a/" + long_name + "/c").ok());
}

TEST(FatFolders, OneNameInManyFoldersIsManyFiles) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const char* const paths[] = {"README.TXT",        "a/README.TXT",     "a/b/README.TXT",
                               "a/b/c/README.TXT",  "b/README.TXT",     "A long name.txt",
                               "a/A long name.txt", "b/A long name.txt"};
  for (const char* path : paths) {
    // The path is also the contents, so a read shows which file it reached.
    ASSERT_TRUE(write_path(volume, path, path).ok()) << path;
  }
  // A loop of its own, so that the files are read only after the last write and one that overwrote
  // another would show.
  for (const char* path : paths) {
    EXPECT_EQ(read_path(volume, path), path);
  }
  // Aliases are made per folder: each long name takes ~1 in its own.
  for (const char* folder : {"", "a", "b"}) {
    SCOPED_TRACE(folder);
    // The root has no folder part, so its path gets no slash in front.
    EXPECT_EQ(read_path(volume, std::string(folder) + (*folder ? "/" : "") + "ALONGN~1.TXT"),
              std::string(folder) + (*folder ? "/" : "") + "A long name.txt");
  }
}

TEST(FatFolders, FilesInAFolderAreWrittenAppendedReadAndTakenBack) {
  std::vector<std::uint8_t> image = blank(720);
  Volume volume = open_volume(image);
  const Folder docs = volume.make_folder("Docs/Lists", test_time).value();
  // 13 bytes, which take one cluster of 1024. With the 1500 that follow the file has 1513 and
  // needs two.
  const std::string first = "A.TXT first\r\n";
  const std::string second(1500, 's');
  ASSERT_TRUE(volume.append(docs, "DESCRIPT.ION", testing::bytes(first), test_time).ok());
  const AppendUndo undo =
      volume.append(docs, "descript.ion", testing::bytes(second), test_time).value();
  // The undo keeps the size from before the append, which the take-back returns to.
  EXPECT_EQ(undo.previous_size, first.size());
  EXPECT_EQ(read_path(volume, "docs/lists/DESCRIPT.ION"), first + second);
  EXPECT_EQ(volume.last_byte(docs, "DESCRIPT.ION").value(), 's');
  // Two clusters for the folders Docs and Lists, two for the file.
  EXPECT_EQ(volume.free_clusters(), 713u - 2 - 2);
  ASSERT_TRUE(volume.take_back(docs, "DESCRIPT.ION", undo).ok());
  EXPECT_EQ(read_path(volume, "Docs/Lists/descript.ion"), first);
  // The take-back frees the second cluster, and the first keeps the 13 bytes.
  EXPECT_EQ(volume.free_clusters(), 713u - 2 - 1);
  // The overload without a folder reads from the root, where this name was never written.
  EXPECT_EQ(volume.read_file("DESCRIPT.ION").error(), ENOENT);

  const std::vector<WriteStep> runs = volume.data_runs(docs, "DESCRIPT.ION");
  ASSERT_EQ(runs.size(), 1u);
  // Docs has cluster 2 and Lists cluster 3, so the file begins at 4.
  EXPECT_EQ(runs[0].offset, layout_of(*floppy_format(720)).cluster_offset(4));
}

// A folder grows by a cluster when a run of entries does not fit, the new
// run beginning in the free entries at its end.
TEST(FatFolders, AFolderGrowsByWholeClusters) {
  std::vector<std::uint8_t> image = blank(1440);  // 16 entries per cluster
  Volume volume = open_volume(image);
  const Folder folder = volume.make_folder("many", test_time).value();
  // A new folder has one cluster, and '.' and '..' leave 14 of its 16 entries.
  EXPECT_EQ(volume.room(folder),
            (FolderRoom{.longest_run = 14, .tail = 14, .entries_per_cluster = 16, .root = false}));
  // Names of one short entry each, and no contents, so the free clusters change only when the
  // folder grows.
  for (int i = 0; i < 13; ++i) {
    ASSERT_TRUE(volume.write_file(folder, "F" + std::to_string(i), 0, {}, test_time).ok());
  }
  EXPECT_EQ(volume.room(folder).tail, 1u);
  const std::uint32_t free = volume.free_clusters();
  // Three entries: one in the first cluster, two in a new one.
  ASSERT_EQ(entries_for_name("Long file name"), 3u);
  ASSERT_TRUE(volume.write_file(folder, "Long file name", 0, {}, test_time).ok());
  EXPECT_EQ(volume.free_clusters(), free - 1);
  // Two of the three entries went into the new cluster, so 16 - 2 = 14 are free there. The numbers
  // equal those of a new folder, but the first cluster is now full.
  EXPECT_EQ(volume.room(folder),
            (FolderRoom{.longest_run = 14, .tail = 14, .entries_per_cluster = 16, .root = false}));
  EXPECT_TRUE(volume.read_file(folder, "long FILE name").ok());
  // The older entries must still be found after the folder has grown.
  for (int i = 0; i < 13; ++i) {
    EXPECT_TRUE(volume.read_file(folder, "f" + std::to_string(i)).ok());
  }
  // The new cluster is on the folder's chain on the disk too.
  Volume reopened = open_volume(image);
  // Read from the image alone, so a cluster linked only in memory would be missed here.
  const Folder again = reopened.find_folder("MANY").value();
  EXPECT_TRUE(reopened.read_file(again, "Long file name").ok());
  EXPECT_EQ(reopened.room(again), volume.room(folder));
}

TEST(FatFolders, ALookupSaysWhatIsThere) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const Folder folder = volume.make_folder("f", test_time).value();
  ASSERT_TRUE(volume.write_file(folder, "Data file.bin", 3, testing::bytes("abc"), test_time).ok());
  ASSERT_TRUE(volume.make_folder("f/Inner folder", test_time).ok());

  // The lookup takes any letter case and tells file from folder, with the size and attributes of
  // the entry it found.
  const Lookup file = volume.look_up(folder, "data FILE.bin").value();
  EXPECT_EQ(file.kind(), Lookup::Kind::file);
  EXPECT_EQ(file.size(), 3u);
  EXPECT_EQ(file.attributes(), entry::archive);
  EXPECT_FALSE(file.protected_file());
  // The key belongs to the file, so the long name and the alias give the same one.
  EXPECT_EQ(file.key(), volume.look_up(folder, "DATAFI~1.BIN").value().key());
  const Lookup inner = volume.look_up(folder, "INNERF~1").value();
  EXPECT_EQ(inner.kind(), Lookup::Kind::folder);
  EXPECT_EQ(inner.attributes(), entry::directory);
  EXPECT_NE(inner.key(), file.key());

  const Lookup nothing = volume.look_up(folder, "New name.txt").value();
  EXPECT_EQ(nothing.kind(), Lookup::Kind::nothing);
  // 12 units fit in one long-name entry, and the short entry makes two. The folder has 10 free
  // entries left, so it need not grow.
  EXPECT_EQ(nothing.entries(), 2u);
  EXPECT_EQ(nothing.growth(), 0u);
  // A name that is not there has a key as well, the same in any letter case, so two spellings of
  // one new file can be matched before it exists.
  EXPECT_EQ(nothing.key(), volume.look_up(folder, "NEW NAME.TXT").value().key());
  EXPECT_NE(nothing.key(), volume.look_up(folder, "New name.tx").value().key());
  EXPECT_NE(nothing.key(), file.key());
  // A name that could not be written is an error, not a lookup that found nothing.
  EXPECT_EQ(volume.look_up(folder, "a:b").error(), EINVAL);
  EXPECT_EQ(volume.look_up(folder, "NUL").error(), EINVAL);
}

// The write takes the lookup's answer and gives where the data goes; a
// lookup made before the folder changed is refused.
TEST(FatFolders, AWriteTakesTheLookupAndGivesTheDataRuns) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const Folder folder = volume.make_folder("f", test_time).value();
  // Both lookups come before the first write, so that write makes the second one out of date.
  const Lookup first = volume.look_up(folder, "first.txt").value();
  const Lookup second = volume.look_up(folder, "second.txt").value();
  // Only a size is given and no contents; the result says where in the image the data belongs.
  const Result<std::span<const WriteStep>> runs = volume.write_file(first, 1500, {}, test_time);
  ASSERT_TRUE(runs.ok());
  ASSERT_EQ(runs->size(), 1u);
  // 1500 bytes take three clusters of 512, and the run covers them whole, while the file's size
  // stays 1500.
  EXPECT_EQ((*runs)[0].length, 3u * 512);
  EXPECT_EQ((*runs)[0], volume.data_runs(folder, "FIRST.TXT").front());
  // The second name was not touched, but its folder changed, and that alone makes the lookup
  // stale, for a file as for a folder.
  EXPECT_EQ(volume.write_file(second, 1, {}, test_time).error(), ESTALE);
  EXPECT_EQ(volume.make_folder(second, test_time).error(), ESTALE);
  const Lookup again = volume.look_up(folder, "first.txt").value();
  EXPECT_EQ(again.kind(), Lookup::Kind::file);
  EXPECT_EQ(again.size(), 1500u);
  // A new lookup is accepted again, and this write replaces the file by an empty one.
  EXPECT_TRUE(volume.write_file(again, 0, {}, test_time).ok());
  EXPECT_EQ(volume.look_up(folder, "first.txt").value().size(), 0u);
}

// Lookups go through an index built once per folder: a folder of thousands
// of entries finds every name.
TEST(FatFolders, ThousandsOfEntriesInOneFolder) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const Folder folder = volume.make_folder("big", test_time).value();
  constexpr int files = 3000;
  std::uint32_t entries = 0;
  for (int i = 0; i < files; ++i) {
    const std::string name = "File number " + std::to_string(i);
    entries += entries_for_name(name);
    ASSERT_TRUE(volume.write_file(folder, name, 0, {}, test_time).ok()) << i;
  }
  // Two entries for the first ten names, three for the others.
  EXPECT_EQ(entries, 10u * 2 + 2990 * 3);
  // 8990 entries with '.' and '..' make 8992, exactly 562 clusters of 16. The files are empty, so
  // the folder alone takes clusters.
  EXPECT_EQ(volume.free_clusters(), 2847u - new_folder_clusters(entries, 16));
  // Every seventh name, asked for in capitals though written in mixed case.
  for (int i = 0; i < files; i += 7) {
    EXPECT_EQ(volume.look_up(folder, "FILE NUMBER " + std::to_string(i)).value().kind(),
              Lookup::Kind::file);
  }
  Volume reopened = open_volume(image);
  const Folder again = reopened.find_folder("BIG").value();
  // The last name written, found in a volume that has only the image to read the folder from.
  EXPECT_EQ(reopened.look_up(again, "file number 2999").value().kind(), Lookup::Kind::file);
  // An alias is found there as well, so the index holds both names of a file.
  EXPECT_EQ(reopened.look_up(again, "FILENU~9").value().kind(), Lookup::Kind::file);
}

}  // namespace
}  // namespace velm::fat
