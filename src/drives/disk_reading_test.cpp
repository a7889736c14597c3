// What a disk gives back and gives up against the in-memory machine: a copy
// read back (from a medium that may lie), taken off with its lines, told
// from a source that changed, and the record a piece goes with.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "descriptions/piece_records.h"
#include "drives/image_drive.h"
#include "drives/mounted_drive.h"
#include "support/disk_calls.h"
#include "support/fake_platform.h"
#include "support/volume_testing.h"

namespace velm {
namespace {

const std::string image = "/work/d1.img";
const std::string source = "/src/data.bin";
constexpr std::int64_t measured_ns = 1'650'000'001'000'000'000;

std::string read_back(Disk& disk, std::string_view name) {
  Place place = disk.place(0, name);
  std::string read;
  const Status status = disk.read_back(place, [&](std::string_view piece) {
    read += piece;
    return true;
  });
  return status ? read : "<error " + std::to_string(status.error()) + ">";
}

class DiskReading : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_directory("/work");
    platform.cwd = "/work";
    platform.add_file(source, patterned(3000));
    platform.modified_times[source] = measured_ns;
  }
  static std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>('a' + i % 23);
    }
    return bytes;
  }
  ImageDrive series() {
    return ImageDrive(platform, "d%d.img", ImageName::parse("/work/d%d.img").value(),
                      ImageMedium::files, 1440);
  }
  SourceFile measured() const { return {source, 3000, {}, measured_ns}; }
  // The image's volume as the machine holds it now.
  std::string on_image(std::string_view name) {
    std::string bytes = platform.contents(image).value_or("");
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const Result<fat::Volume> volume = fat::Volume::open(copy);
    return volume ? fat::testing::read(*volume, name) : "<no volume>";
  }

  FakePlatform platform;
};

TEST_F(DiskReading, ACopyReadsBackAsTheMediumHoldsIt) {
  ImageDrive drive = series();
  std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
  ASSERT_TRUE(copy_in(*disk, measured(), "DATA.BIN"));
  EXPECT_EQ(read_back(*disk, "DATA.BIN"), patterned(3000));
  EXPECT_EQ(read_back(*disk, "NONE.BIN"), "<error 2>");
  // A medium that gives one byte of the copy's second cluster changed.
  Place place = disk->place(0, "DATA.BIN");
  std::vector<std::uint8_t> bytes(platform.files[image].begin(), platform.files[image].end());
  const fat::Volume volume = fat::Volume::open(bytes).value();
  const std::uint64_t second = volume.data_runs(fat::Folder(), "DATA.BIN").front().offset + 600;
  platform.misread_bytes[image] = {second};
  const std::string lied = read_back(*disk, "DATA.BIN");
  ASSERT_EQ(lied.size(), 3000u);
  EXPECT_NE(lied, patterned(3000));
  EXPECT_EQ(lied.substr(0, 600), patterned(3000).substr(0, 600));
}

TEST_F(DiskReading, ACopyTakenOffGoesWithItsLines) {
  ImageDrive drive = series();
  std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
  ASSERT_TRUE(put_line(*disk, "KEEP.TXT kept"));
  ASSERT_TRUE(put_line(*disk, "DATA.BIN the data"));
  ASSERT_TRUE(copy_in(*disk, measured(), "DATA.BIN"));
  Place place = disk->place(0, "DATA.BIN");
  EXPECT_TRUE(disk->take_off(place).ok());
  EXPECT_EQ(place.target.kind, Found::nothing);
  EXPECT_TRUE(disk->take_off(place).ok()) << "nothing there: done";
  ASSERT_TRUE(disk->finish());
  EXPECT_EQ(on_image("DATA.BIN"), "<error>");
  EXPECT_EQ(on_image("DESCRIPT.ION"), "KEEP.TXT kept\r\n");
}

TEST_F(DiskReading, HoldsACopyOfTheSourceAsItIsNow) {
  ImageDrive drive = series();
  std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
  ASSERT_TRUE(copy_in(*disk, measured(), "DATA.BIN"));
  struct Case {
    const char* name;
    SourceFile source;
    bool held;
  };
  const std::vector<Case> cases = {
      {.name = "as copied", .source = measured(), .held = true},
      {.name = "within FAT's two seconds",
       .source = {source, 3000, {}, measured_ns + 500'000'000},
       .held = true},
      {.name = "two seconds later",
       .source = {source, 3000, {}, measured_ns + 2'000'000'000},
       .held = false},
      {.name = "another size", .source = {source, 3001, {}, measured_ns}, .held = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place = disk->place(0, "DATA.BIN");
    EXPECT_EQ(disk->holds_copy(place, c.source), c.held);
  }
  Place none = disk->place(0, "NONE.BIN");
  EXPECT_FALSE(disk->holds_copy(none, measured()));
}

TEST_F(DiskReading, APieceGoesWithItsRecordAndTheRecordWithIt) {
  ImageDrive drive = series();
  const std::string record = piece_record_line({.piece = "data.bin.002",
                                                .number = 2,
                                                .offset = 1000,
                                                .file_bytes = 3000,
                                                .file = "data.bin"});
  SourceFile piece{source, 3000, {}, measured_ns, 1000, 2000, record};
  {
    std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
    ASSERT_TRUE(copy_in(*disk, piece, "data.bin.002"));
    Place place = disk->place(0, "data.bin.002");
    EXPECT_TRUE(disk->holds_copy(place, piece));
    SourceFile other = piece;
    const std::string moved = piece_record_line({.piece = "data.bin.002",
                                                 .number = 2,
                                                 .offset = 999,
                                                 .file_bytes = 3000,
                                                 .file = "data.bin"});
    other.record = moved;
    EXPECT_FALSE(disk->holds_copy(place, other)) << "a record of another cut";
    ASSERT_TRUE(disk->finish());
  }
  EXPECT_EQ(on_image(std::string(piece_list_name)), record + "\r\n");
  EXPECT_EQ(on_image("data.bin.002"), patterned(3000).substr(1000, 2000));
  {
    // A copy that fails (its source written to meanwhile) takes its record back; a piece taken
    // off takes it too.
    platform.written_while_copied[source] = patterned(3000);
    std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
    const std::string third = piece_record_line({.piece = "data.bin.003",
                                                 .number = 3,
                                                 .offset = 2000,
                                                 .file_bytes = 3000,
                                                 .file = "data.bin"});
    SourceFile failing{source, 3000, {}, measured_ns, 2000, 1000, third};
    EXPECT_EQ(copy_in(*disk, failing, "data.bin.003").error(), ESTALE);
    Place place = disk->place(0, "data.bin.002");
    EXPECT_TRUE(disk->take_off(place).ok());
    ASSERT_TRUE(disk->finish());
  }
  EXPECT_EQ(on_image(std::string(piece_list_name)), "<error>");
}

TEST_F(DiskReading, ALineTakenOffItsList) {
  ImageDrive drive = series();
  std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
  ASSERT_TRUE(put_line(*disk, "A.TXT a"));
  ASSERT_TRUE(put_line(*disk, "B.TXT b"));
  EXPECT_TRUE(disk->take_line_off(0, "a.txt", false).ok());
  EXPECT_TRUE(disk->take_line_off(0, "C.TXT", false).ok());
  EXPECT_TRUE(disk->take_line_off(0, "B.TXT", true).ok()) << "no list of pieces: done";
  ASSERT_TRUE(disk->finish());
  EXPECT_EQ(on_image("DESCRIPT.ION"), "B.TXT b\r\n");
}

TEST_F(DiskReading, AMountedDiskReadsBackFromItsMedium) {
  platform.add_directory("/media/floppy");
  platform.add_floppy('A', "/media/floppy", 512, 2847);
  MountedDrive drive(platform, platform, 'A');
  std::unique_ptr<Disk> disk = load_disk(drive, 1).value();
  ASSERT_TRUE(put_line(*disk, "DATA.BIN the data"));
  ASSERT_TRUE(copy_in(*disk, measured(), "DATA.BIN"));
  EXPECT_EQ(read_back(*disk, "DATA.BIN"), patterned(3000));
  EXPECT_EQ(platform.disk_reads["/media/floppy/DATA.BIN"], 1);
  platform.misread_bytes["/media/floppy/DATA.BIN"] = {7};
  EXPECT_NE(read_back(*disk, "DATA.BIN"), patterned(3000));
  Place place = disk->place(0, "DATA.BIN");
  EXPECT_TRUE(disk->holds_copy(place, measured()));
  EXPECT_TRUE(disk->take_off(place).ok());
  EXPECT_FALSE(platform.contents("/media/floppy/DATA.BIN"));
  EXPECT_EQ(platform.contents("/media/floppy/DESCRIPT.ION"), "");
}

}  // namespace
}  // namespace velm
