// Disks read back into a folder against the in-memory machine: images made
// by velm's FAT code as a series leaves them, and the disks of a mounted
// drive the user inserts.
#include "restore/restore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "descriptions/piece_records.h"
#include "support/fake_platform.h"
#include "support/volume_testing.h"

namespace velm {
namespace {

using Disk = std::map<std::string, std::string>;  // path on the disk -> contents

std::string image_of(const Disk& files) {
  std::vector<std::uint8_t> image = fat::testing::blank(1440);
  fat::Volume volume = fat::testing::open_volume(image);
  for (const auto& [path, contents] : files) {
    if (path.ends_with("/")) {
      EXPECT_TRUE(
          volume.make_folder(path.substr(0, path.size() - 1), fat::testing::test_time).ok());
    } else {
      EXPECT_TRUE(fat::testing::write_path(volume, path, contents).ok()) << path;
    }
  }
  return {image.begin(), image.end()};
}

std::string record(const std::string& file, std::uint32_t number, std::uint64_t offset,
                   std::uint64_t file_bytes) {
  char digits[8];
  std::snprintf(digits, sizeof digits, ".%03u", number);
  return piece_record_line({.piece = file + digits,
                            .number = number,
                            .offset = offset,
                            .file_bytes = file_bytes,
                            .file = file}) +
         "\r\n";
}

class Restore : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_directory("/work");
    platform.cwd = "/work";
    platform.env["VELM_DRIVE_A"] = "d%d.img";
  }
  void disk(int number, const Disk& files) {
    platform.add_file("/work/d" + std::to_string(number) + ".img", image_of(files));
  }
  int restore(bool quiet = false) {
    CopyLog log;
    return restore_disks(platform, {.folder = "out", .letter = 'A', .quiet = quiet}, log);
  }
  std::string out(const std::string& path) {
    return platform.contents("/work/out/" + path).value_or("<none>");
  }

  FakePlatform platform;
};

const std::string big = std::string(700, 'x') + std::string(700, 'y') + std::string(100, 'z');
constexpr std::int64_t stamp_seconds = 1'715'953'530;  // the time the test images' files have

TEST_F(Restore, TheSetComesBackAtItsPathsWithItsPiecesJoined) {
  disk(1, {{"big.bin.001", big.substr(0, 700)},
           {std::string(piece_list_name), record("big.bin", 1, 0, 1500)},
           {"log.001", "the user's own"},
           {"DESCRIPT.ION", "big.bin.001 the big one\r\nlog.001 a log\r\n"},
           {"project/deep/er/A long name.txt", "long"},
           {"project/DESCRIPT.ION", "deep the deep folder\r\n"},
           {"empty/", ""}});
  disk(2, {{"big.bin.002", big.substr(700, 700)},
           {std::string(piece_list_name), record("big.bin", 2, 700, 1500)},
           {"project/second.txt", "second"},
           {"project/DESCRIPT.ION", "deep the deep folder\r\nsecond.txt the second\r\n"}});
  disk(3, {{"big.bin.003", big.substr(1400)},
           {std::string(piece_list_name), record("big.bin", 3, 1400, 1500)},
           {"log.002", "its other"}});
  EXPECT_EQ(restore(), 0) << platform.console;
  EXPECT_EQ(out("big.bin"), big);
  EXPECT_EQ(out("big.bin.001"), "<none>");
  EXPECT_EQ(out("log.001"), "the user's own");
  EXPECT_EQ(out("log.002"), "its other");
  EXPECT_EQ(out("project/deep/er/A long name.txt"), "long");
  EXPECT_EQ(out("project/second.txt"), "second");
  EXPECT_TRUE(platform.directories.count("/work/out/empty"));
  EXPECT_EQ(out("DESCRIPT.ION"), "big.bin the big one\r\nlog.001 a log\r\n");
  EXPECT_EQ(out("project/DESCRIPT.ION"), "deep the deep folder\r\nsecond.txt the second\r\n");
  EXPECT_EQ(out(std::string(piece_list_name)), "<none>");
  EXPECT_EQ(platform.modified_times["/work/out/big.bin"] / 1'000'000'000, stamp_seconds);
  EXPECT_EQ(platform.modified_times["/work/out/project/deep"] / 1'000'000'000, stamp_seconds);
  EXPECT_NE(platform.console.find("\nRestored 4 file(s), 4 folder(s) and 3 piece(s) (1 file(s) "
                                  "joined) into out.\n"),
            std::string::npos)
      << platform.console;
}

TEST_F(Restore, WhatIsMissingPassedOverOrThereAlreadyIsNamed) {
  disk(1, {{"big.bin.001", big.substr(0, 700)},
           {std::string(piece_list_name), record("big.bin", 1, 0, 1500)},
           {"DESCRIPT.ION", "big.bin.001 the big one\r\n"},
           {"same.txt", "first"},
           {"kept.txt", "from the disk"}});
  platform.add_file("/work/d3.img", std::string(1474560, '\xF6'));
  disk(4, {{"big.bin.003", big.substr(1400)},
           {std::string(piece_list_name), record("big.bin", 3, 1400, 1500)},
           {"same.txt", "second"}});
  platform.add_file("/work/out/kept.txt", "mine");
  EXPECT_EQ(restore(), 1);
  const std::string& console = platform.console;
  for (const char* warning : {"Warning: d2.img is missing from the series.\n",
                              "Warning: d3.img is no floppy velm reads (Error:22): passed over.\n",
                              "Warning: same.txt of disk 4 is on disk 1 too: the first kept.\n",
                              "Warning: out/kept.txt is there already: not replaced.\n",
                              "Warning: out/big.bin lacks piece 2: its pieces are kept as they "
                              "are.\n"}) {
    EXPECT_NE(console.find(warning), std::string::npos) << warning << "\n" << console;
  }
  EXPECT_EQ(out("kept.txt"), "mine");
  EXPECT_EQ(out("same.txt"), "first");
  EXPECT_EQ(out("big.bin"), "<none>");
  EXPECT_EQ(out("big.bin.001"), big.substr(0, 700));
  EXPECT_EQ(out("big.bin.003"), big.substr(1400));
  EXPECT_EQ(out("DESCRIPT.ION"), "big.bin.001 the big one\r\n");
}

TEST_F(Restore, TheDisksTheUserInsertsUntilEscape) {
  platform.add_floppy('A', "/media/floppy", 512, 2847);
  FakeFloppy& floppy = platform.floppies["/media/floppy"];
  floppy.inserts.push_back({{"a.txt", "from one"}, {"DESCRIPT.ION", "a.txt one\r\n"}});
  floppy.inserts.push_back({{"sub/b.txt", "from two"}, {"descript.ion", "sub two\r\n"}});
  platform.keys = {'x', 'x', 27};
  EXPECT_EQ(restore(true), 0) << platform.console;
  EXPECT_EQ(out("a.txt"), "from one");
  EXPECT_EQ(out("sub/b.txt"), "from two");
  EXPECT_EQ(out("DESCRIPT.ION"), "a.txt one\r\nsub two\r\n");
  EXPECT_NE(platform.console.find("\nInsert disk 2 of the set in drive A:\nPress ESC to STOP"),
            std::string::npos);
  EXPECT_NE(platform.console.find("Disk 1: 1 file(s), 8 bytes restored\n"), std::string::npos)
      << platform.console;
  platform.keys = {};
  EXPECT_EQ(restore(), 1) << "no key could be read";
}

TEST_F(Restore, AFloppyThatIsNotMountedIsReadAsAnImage) {
  platform.env["VELM_DRIVE_A"] = "/dev/fd0";
  platform.block_devices["/dev/fd0"] = 0x0200;
  platform.device_contents["/dev/fd0"] = image_of({{"one.txt", "from one"}});
  platform.keys = {'x', 'x', 'x', 27};
  platform.key_actions = {
      [] {}, [this] { platform.device_contents["/dev/fd0"] = std::string(1474560, '\xF6'); },
      [this] {
        platform.device_contents["/dev/fd0"] = image_of({{"two.txt", "from two"}});
      }};
  EXPECT_EQ(restore(), 1) << "a floppy of another kind was passed over";
  EXPECT_EQ(out("one.txt"), "from one");
  EXPECT_EQ(out("two.txt"), "from two");
  EXPECT_NE(platform.console.find("Warning: /dev/fd0 is no floppy velm reads (Error:22): passed "
                                  "over.\n"),
            std::string::npos)
      << platform.console;
  EXPECT_NE(platform.console.find("\nInsert disk 3 of the set in drive A:"), std::string::npos);
}

}  // namespace
}  // namespace velm
