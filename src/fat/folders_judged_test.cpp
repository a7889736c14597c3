// Trees of folders written by us, and by other tools then by us, as the
// judges read them back: fsck.fat clean, mdir -/ listing the tree, mcopy -s
// giving back every file at its path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "fat/blank_image.h"
#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/label.h"
#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::bytes;
using testing::test_time;
using testing::Tree;
using testing::write_path;

// Writes the files of the tree and makes its folders.
void write_tree(Volume& volume, const Tree& tree) {
  // An ASSERT that fails here leaves only this function, and the calling test goes on to its own
  // checks. The folders listed are those that no file path implies, since write_path makes the
  // missing folders of a path.
  for (const std::string& folder : tree.folders) {
    ASSERT_TRUE(volume.make_folder(folder, test_time).ok()) << folder;
  }
  for (const auto& [path, contents] : tree.files) {
    ASSERT_TRUE(write_path(volume, path, contents).ok()) << path;
  }
}

// One volume to build and the tree it must hold in the end.
struct TreeCase {
  const char* name;
  // Picks the floppy format and with it the cluster size: 1440 has clusters of 512 bytes, 720 of
  // 1024.
  unsigned kb = 1440;
  // Null for a volume without a label.
  const char* label = nullptr;
  Tree tree;
  // Changes after the tree is written, and the tree they leave.
  std::function<void(Volume&, Tree&)> then = nullptr;
};

class FatFoldersJudged : public testing::JudgedTest {};

// Builds each tree on a fresh image, applies the case's later changes to the volume and to the
// expected tree alike, and then has the image read back against that tree.
TEST_F(FatFoldersJudged, TreesComeBackWhole) {
  // 40 folders, one inside the other: "d", then "level 1" to "level 39".
  std::string deep = "d";
  for (int i = 1; i < 40; ++i) {
    deep += "/level " + std::to_string(i);
  }
  // Each name has 37 to 39 units and so takes three long-name entries and a short one. With '.'
  // and '..' that makes 120 * 4 + 2 = 482 entries, or 31 clusters of 512 bytes and 16 of 1024.
  Tree many;
  for (int i = 0; i < 120; ++i) {
    many.files["Big folder/A file with a long name, number " + std::to_string(i) + ".txt"] =
        std::to_string(i);
  }
  // Where one name stands in several folders the contents differ, so a file that landed in the
  // wrong folder shows up. Names that differ only in letter case are kept in separate folders,
  // because within one folder they would be the same file.
  const TreeCase cases[] = {
      {.name = "one name in many folders",
       .tree = {.files = {{"README.TXT", "root"},
                          {"a/README.TXT", "a"},
                          {"a/b/README.TXT", "a/b"},
                          {"b/readme.txt", "b"},
                          {"A long name.txt", "1"},
                          {"a/A long name.txt", "2"},
                          {"a/b/A long name.txt", patterned_bytes(3000, 1)},
                          {"b/a/A LONG NAME.TXT", "4"}}}},
      {.name = "a deep path",
       .kb = 720,
       .tree = {.files = {{deep + "/bottom.txt", patterned_bytes(2000, 2)}},
                .folders = {deep + "/empty at the bottom"}}},
      {.name = "long and foreign folder names",
       .tree = {.files = {{std::string(200, 'F') + "/" + std::string(150, 'g') + "/x.bin",
                           patterned_bytes(700, 3)},
                          {"Grüße aus Köln/日本語のフォルダ/über.txt", "non-ASCII"},
                          {"a+b,c;d=e[f]/archive.tar.gz", "characters of long names"}},
                .folders = {"Empty", "Grüße aus Köln/Leer"}}},
      {.name = "a folder of many clusters", .tree = many},
      {.name = "a folder of many clusters in 1024-byte clusters", .kb = 720, .tree = many},
      {.name = "files replaced in folders",
       .kb = 360,
       .tree = {.files = {{"src/main.c", patterned_bytes(5000, 4)},
                          {"src/Long header name.h", "old"},
                          {"src/lib/util.c", ""}}},
       .then =
           [](Volume& volume, Tree& tree) {
             // The paths are spelled in another letter case than the files were made with. The
             // expected tree keeps the first spelling, since a replaced file keeps the name it has
             // on the disk. The new contents are both shorter and longer than the old, and one
             // file was empty before.
             for (const auto& [path, contents] :
                  {std::pair{"SRC/MAIN.C", patterned_bytes(100, 5)},
                   std::pair{"src/long HEADER name.h", patterned_bytes(3000, 6)},
                   std::pair{"src/lib/Util.c", std::string("now with contents")}}) {
               ASSERT_TRUE(write_path(volume, path, contents).ok()) << path;
             }
             tree.files["src/main.c"] = patterned_bytes(100, 5);
             tree.files["src/Long header name.h"] = patterned_bytes(3000, 6);
             tree.files["src/lib/util.c"] = "now with contents";
           }},
      {.name = "lists appended to in folders",
       .tree = {.files = {{"docs/A.TXT", "a"}, {"docs/inner/B.TXT", "b"}}},
       .then =
           [](Volume& volume, Tree& tree) {
             // Both folders are looked up once, and the same values serve for all the appends that
             // follow.
             const Folder docs = volume.find_folder("docs").value();
             const Folder inner = volume.find_folder("docs/inner").value();
             std::string list;
             // The first append makes the file and the others extend it. The lines come to 440
             // bytes, so the list grows inside a single cluster of 512.
             for (int i = 0; i < 30; ++i) {
               const std::string line = "A.TXT line " + std::to_string(i) + "\r\n";
               ASSERT_TRUE(volume.append(docs, "DESCRIPT.ION", bytes(line), test_time).ok());
               list += line;
             }
             const std::string kept = "B.TXT kept\r\n";
             ASSERT_TRUE(volume.append(inner, "DESCRIPT.ION", bytes(kept), test_time).ok());
             // 12 bytes kept and 900 more make 912, so this append needs a second cluster and the
             // take-back has one to return. The name is given in small letters here and in
             // capitals for the take-back, and both mean the same file.
             const AppendUndo undo =
                 volume.append(inner, "descript.ion", bytes(std::string(900, 'u')), test_time)
                     .value();
             ASSERT_TRUE(volume.take_back(inner, "DESCRIPT.ION", undo).ok());
             tree.files["docs/DESCRIPT.ION"] = list;
             // Only the first line is expected, as if the second append had never been.
             tree.files["docs/inner/DESCRIPT.ION"] = kept;
           }},
      {.name = "a label",
       .label = "Backup 1",
       .tree = {.files = {{"BACKUP 1/file.txt", "a folder of the label's name"}},
                .folders = {"empty"}}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Dereferenced without a check, so a case may only use a size that floppy_format knows.
    const Geometry& geometry = *floppy_format(c.kb);
    // A label goes in when the blank image is made, before any file or folder.
    std::vector<std::uint8_t> image =
        c.label
            ? blank_image(geometry, testing::test_serial, volume_label(c.label).value(), test_time)
            : testing::blank(c.kb);
    // A copy, because the cases are const and `then` edits the tree.
    Tree tree = c.tree;
    {
      // The volume works on `image` itself, so the bytes are there to be judged once this scope
      // has ended.
      Volume volume = testing::open_volume(image);
      write_tree(volume, tree);
      if (c.then) {
        c.then(volume, tree);
      }
    }
    EXPECT_TRUE(testing::holds_tree(image, tree));
    // What we wrote passes our own check too.
    EXPECT_TRUE(Volume::open(image).ok());
  }
}

// The time of a FAT stamp.
LocalTime time_of(std::uint16_t date, std::uint16_t time) {
  // Undoes fat_stamp's packing: 0x58B1 gives year 1980 + 44, month 5 and day 17, that is
  // 2024-05-17. The seconds come out even, so stamping the result again gives the same two words.
  return {.year = 1980 + (date >> 9),
          .month = date >> 5 & 0x0F,
          .day = date & 0x1F,
          .hour = time >> 11,
          .minute = time >> 5 & 0x3F,
          .second = (time & 0x1F) * 2};
}

// Folders as mmd makes them, byte for byte: the entry in the parent (long
// name and alias), '.' and '..', the FAT, zeros after.
TEST_F(FatFoldersJudged, FoldersAreTheBytesOfMmd) {
  // Without mmd there is nothing to compare with, so the test is skipped, not failed.
  if (testing::find_tool("mmd").empty()) {
    GTEST_SKIP() << "mmd is not installed";
  }
  ScratchDirectory scratch;
  const std::string theirs = scratch / "theirs.img";
  // Makes a new 1440 KB image with the serial number that blank_image is given below.
  ASSERT_EQ(testing::run_tool("mformat", {"-f", "1440", "-N", "1D7981CC", "-C", "-i", theirs, "::"})
                .exit_code,
            0);
  ASSERT_EQ(testing::run_tool("mmd", {"-i", theirs, "::Sub", "::Sub/Inner folder"}).exit_code, 0);
  const std::vector<std::uint8_t> b = testing::load_image(theirs);
  // mmd stamps the folders with the time it runs; ours take a time.
  const std::size_t sub_entry = layout_of(*floppy_format(1440)).root_offset() + 32;
  // Read out of mmd's own entry, so that our folders get the same stamps; with any other time the
  // comparison would fail on the dates.
  const LocalTime when = time_of(get16(std::span(b), sub_entry + entry::write_date),
                                 get16(std::span(b), sub_entry + entry::write_time));
  std::vector<std::uint8_t> a = blank_image(*floppy_format(1440), 0x1D7981CC);
  Volume volume = testing::open_volume(a);
  // One call makes both folders, as the one run of mmd did.
  ASSERT_TRUE(volume.make_folder("Sub/Inner folder", when).ok());
  // An ASSERT, since the loop indexes both images up to the size of ours.
  ASSERT_EQ(a.size(), b.size());
  // Begins after the first sector, so the boot sectors are not compared. The FAT copies, the root
  // and the data area all are.
  for (std::size_t i = sector_bytes; i < a.size(); ++i) {
    ASSERT_EQ(a[i], b[i]) << "byte " << i;
  }
}

// Images that mkfs.fat and mformat made, with folders that mmd and mcopy
// made: their folders take our files, grow, and keep theirs.
TEST_F(FatFoldersJudged, FoldersOfOtherToolsTakeOurFiles) {
  struct Maker {
    // How to call a tool that makes an image; the two want their arguments in a different order.
    const char* name;
    std::string tool;
    std::vector<std::string> arguments;  // before the image's path
    std::string last;                    // after it
  };
  const Maker makers[] = {
      {.name = "mformat", .tool = "mformat", .arguments = {"-f", "720", "-C", "-i"}, .last = "::"},
      {.name = "mkfs.fat", .tool = "mkfs.fat", .arguments = {"-C"}, .last = "1440"},
  };
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.name);
    if (testing::find_tool(maker.tool).empty() || testing::find_tool("mmd").empty()) {
      GTEST_SKIP() << maker.tool << " or mmd is not installed";
    }
    ScratchDirectory scratch;
    const std::string path = scratch / "disk.img";
    // Gives "mformat -f 720 -C -i PATH ::" and "mkfs.fat -C PATH 1440".
    std::vector<std::string> arguments = maker.arguments;
    arguments.push_back(path);
    arguments.push_back(maker.last);
    ASSERT_EQ(testing::run_tool(maker.tool, arguments).exit_code, 0);
    ASSERT_EQ(
        testing::run_tool("mmd", {"-i", path, "::Their folder", "::Their folder/Sub", "::EMPTY"})
            .exit_code,
        0);
    Tree tree;
    // "Their folder" is left out, as the path of Sub implies it.
    tree.folders = {"EMPTY", "Their folder/Sub"};
    // A host tree copied in with mcopy -s.
    std::filesystem::create_directories(scratch / "host/Copied tree/inner");
    scratch.write("host/Copied tree/inner/file.txt", "copied by mcopy");
    scratch.write("host/Copied tree/README", "readme");
    ASSERT_EQ(testing::run_tool("mcopy", {"-s", "-i", path, scratch / "host/Copied tree", "::"})
                  .exit_code,
              0);
    tree.files["Copied tree/inner/file.txt"] = "copied by mcopy";
    tree.files["Copied tree/README"] = "readme";
    // Each file holds its own name, so a mix-up of contents shows. Each name takes three directory
    // entries, so with '.' and '..' Sub already has 62 in use before we write to it.
    for (int i = 0; i < 20; ++i) {
      const std::string name = "Their file number " + std::to_string(i) + ".txt";
      const std::string source = scratch.write("source", name);
      ASSERT_EQ(
          testing::run_tool("mcopy", {"-i", path, source, "::Their folder/Sub/" + name}).exit_code,
          0);
      tree.files["Their folder/Sub/" + name] = name;
    }

    std::vector<std::uint8_t> image = testing::load_image(path);
    {
      Volume volume = testing::open_volume(image);
      // The paths reach their folders in other letter cases. One replaces a file that mcopy wrote,
      // and one makes two new folders inside their empty one.
      const std::map<std::string, std::string> ours = {
          {"Their folder/Sub/Our file with a long name.txt", patterned_bytes(4000, 7)},
          {"THEIR FOLDER/SUB/their file number 3.txt", "replaced by us"},
          {"Copied tree/inner/Our own.txt", "ours"},
          {"empty/new/deeper/x", "x"},
      };
      for (const auto& [file, contents] : ours) {
        ASSERT_TRUE(write_path(volume, file, contents).ok()) << file;
      }
      // Enough entries that their folder grows.
      const Folder sub = volume.find_folder("their folder/sub").value();
      // The files below are empty and take no clusters of their own, so a lower count afterwards
      // can only come from the folder's growth. Their 40 names need 120 entries, far more than the
      // 16 or 32 of one cluster.
      const std::uint32_t clusters = volume.free_clusters();
      for (int i = 0; i < 40; ++i) {
        const std::string name = "More of ours, number " + std::to_string(i);
        ASSERT_TRUE(volume.write_file(sub, name, 0, {}, test_time).ok());
        tree.files["Their folder/Sub/" + name] = "";
      }
      EXPECT_LT(volume.free_clusters(), clusters);
      ASSERT_TRUE(volume.append(sub, "DESCRIPT.ION", bytes("list\r\n"), test_time).ok());
      tree.files["Their folder/Sub/DESCRIPT.ION"] = "list\r\n";
      // The expected paths use the spelling on the disk, not the one we wrote by: number 3 keeps
      // the capital letters it got from mcopy.
      tree.files["Their folder/Sub/Our file with a long name.txt"] = patterned_bytes(4000, 7);
      tree.files["Their folder/Sub/Their file number 3.txt"] = "replaced by us";
      tree.files["Copied tree/inner/Our own.txt"] = "ours";
      tree.files["EMPTY/new/deeper/x"] = "x";
    }
    // Read back after the volume is gone, with their files and ours in one tree.
    EXPECT_TRUE(testing::holds_tree(image, tree));
  }
}

}  // namespace
}  // namespace velm::fat
