// Image files against the in-memory machine: how a new image comes to be,
// and what a copy whose source changes, or whose image's file system fails,
// leaves behind.
#include "drives/image_drive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "drives/new_image.h"
#include "fat/geometry.h"
#include "support/disk_calls.h"
#include "support/fake_platform.h"
#include "support/volume_testing.h"

namespace velm {
namespace {

constexpr unsigned format_kb = 1440;
constexpr std::uint64_t image_bytes = 1440 * 1024;
const std::string first_image = "/work/d1.img";
const std::string left_temporary = "/work/.velm-image-ABCDEFGH.tmp";

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::size_t metadata_bytes() {
  return std::size_t{fat::data_start_sector(*fat::floppy_format(format_kb))} * fat::sector_bytes;
}

class ImageDriveTest : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_directory("/work");
    platform.cwd = "/work";
  }
  ImageDrive series() {
    return ImageDrive(platform, "d%d.img", ImageName::parse("/work/d%d.img").value(),
                      ImageMedium::files, format_kb);
  }
  // The first image's boot sector, FATs and root directory as the machine holds them.
  std::string metadata_on_disk() const {
    return platform.contents(first_image).value_or("").substr(0, metadata_bytes());
  }

  FakePlatform platform;
};

TEST(ImageTemporary, NamesNoImage) {
  EXPECT_TRUE(is_image_temporary(".velm-image-ABCDEFGH.tmp"));
  for (const char* name : {"d1.img", ".velm-image-ABCDEFG.tmp", ".velm-image-abcdefgh.tmp",
                           ".velm-image-ABCDEFGH.img", ".velm-ABCDEFGH"}) {
    EXPECT_FALSE(is_image_temporary(name)) << name;
  }
}

// A new image is made under a temporary name and has its own name only
// when it is whole; what killed runs left is removed, what a live run holds
// is not, and a name taken meanwhile is the image then.
TEST_F(ImageDriveTest, NewImageAppearsWhole) {
  struct Case {
    const char* name;
    std::string other_file = {};  // in /work before the load
    bool other_file_locked = false;
    bool name_taken_meanwhile = false;
    int allocation_error = 0;
    int error = 0;                    // of the load
    std::uint64_t free_clusters = 0;  // after it
    std::vector<std::string> files;   // in /work afterwards
  };
  const std::vector<Case> cases = {
      {.name = "no image yet", .free_clusters = 2847, .files = {"d1.img"}},
      {.name = "a temporary a killed run left",
       .other_file = left_temporary,
       .free_clusters = 2847,
       .files = {"d1.img"}},
      {.name = "a temporary a live run holds",
       .other_file = left_temporary,
       .other_file_locked = true,
       .free_clusters = 2847,
       .files = {".velm-image-ABCDEFGH.tmp", "d1.img"}},
      {.name = "another run gives its 720 KB image the name meanwhile",
       .name_taken_meanwhile = true,
       .free_clusters = 713,
       .files = {"d1.img"}},
      {.name = "a full file system", .allocation_error = ENOSPC, .error = ENOSPC, .files = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform = FakePlatform();
    SetUp();
    if (!c.other_file.empty()) {
      platform.add_file(c.other_file, "");
    }
    if (c.other_file_locked) {
      platform.locked.insert(c.other_file);
    }
    if (c.name_taken_meanwhile) {
      platform.made_meanwhile[first_image] = text_of(fat::testing::blank(720));
    }
    if (c.allocation_error != 0) {
      platform.failing_block_allocations["/work"] = c.allocation_error;
    }
    ImageDrive drive = series();
    Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
    const Result<Room> room = disk ? (*disk)->room() : Result<Room>(fail(disk.error()));
    EXPECT_EQ(room.error(), c.error);
    if (room) {
      EXPECT_EQ(room->free_clusters, c.free_clusters);
    }
    EXPECT_EQ(platform.files_in("/work"), c.files);
    // Every byte of a new image reached it under its temporary name, flushed.
    for (const FakePlatform::Write& write : platform.writes) {
      EXPECT_TRUE(is_image_temporary(write.path.substr(write.path.rfind('/') + 1))) << write.path;
    }
    if (room && !c.name_taken_meanwhile) {
      EXPECT_EQ(platform.contents(first_image)->size(), image_bytes);
      EXPECT_EQ(platform.syncs.size(), 1u);
    }
    EXPECT_FALSE(platform.signals_held);
    EXPECT_TRUE(!disk || (*disk)->finish().ok());
  }
}

// A source that is not as it was measured, before or while it is copied,
// is not copied: nothing of it is written but data in free clusters, the
// volume is as before, and the disk goes on taking files.
TEST_F(ImageDriveTest, SourceThatChangedIsNotCopied) {
  struct Case {
    const char* name;
    bool grown_before = false;
    bool written_while_copied = false;
  };
  for (const Case& c : {Case{.name = "grown before its copy", .grown_before = true},
                        Case{.name = "written while it is copied", .written_while_copied = true}}) {
    SCOPED_TRACE(c.name);
    platform = FakePlatform();
    SetUp();
    platform.add_file("/src/A.BIN", std::string(3000, 'a'));
    platform.add_file("/src/B.BIN", std::string(700, 'b'));
    platform.modified_times["/src/A.BIN"] = 1'700'000'000'000'000'000;
    if (c.grown_before) {
      platform.add_file("/src/A.BIN", std::string(3500, 'a'));
    }
    if (c.written_while_copied) {
      platform.written_while_copied["/src/A.BIN"] = std::string(3000, 'A');
    }
    ImageDrive drive = series();
    Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
    ASSERT_TRUE(disk.ok());
    const std::string before = metadata_on_disk();
    const std::size_t writes_before = platform.writes.size();
    const std::string a = "/src/A.BIN";
    EXPECT_EQ(copy_in(**disk, {a, 3000, {}, 1'700'000'000'000'000'000}, "A.BIN").error(), ESTALE);
    EXPECT_EQ(metadata_on_disk(), before);
    for (std::size_t i = writes_before; i < platform.writes.size(); ++i) {
      EXPECT_GE(platform.writes[i].offset, metadata_bytes());
    }
    EXPECT_TRUE((*disk)->room().ok());
    EXPECT_EQ((*disk)->room()->free_clusters, 2847);
    const std::string b = "/src/B.BIN";
    EXPECT_TRUE(copy_in(**disk, {b, 700}, "B.BIN").ok());
    EXPECT_TRUE((*disk)->finish().ok());
    std::string image = *platform.contents(first_image);
    const fat::Volume volume = fat::testing::open_volume(
        std::span(reinterpret_cast<std::uint8_t*>(image.data()), image.size()));
    EXPECT_EQ(fat::testing::read(volume, "B.BIN"), std::string(700, 'b'));
    EXPECT_FALSE(volume.slot_of("A.BIN").has_value());
    EXPECT_EQ(volume.free_clusters(), 2847u - 2);
  }
}

// The image's file system fails while a file's data is written: that is
// no full floppy, and nothing more goes onto the disk.
TEST_F(ImageDriveTest, FullFileSystemUnderTheImage) {
  platform.add_file("/src/A.BIN", std::string(3000, 'a'));
  ImageDrive drive = series();
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
  ASSERT_TRUE(disk.ok());
  const std::string before = metadata_on_disk();
  platform.failing_writes[first_image] = ENOSPC;
  const std::string a = "/src/A.BIN";
  Place place = (*disk)->place(0, "A.BIN");
  const DiskOutcome copied = (*disk)->copy_in(place, {a, 3000}, [] {});
  EXPECT_EQ(copied.error, ENOSPC);
  EXPECT_EQ(copied.kind, DiskOutcome::disk_lost);
  EXPECT_EQ((*disk)->room().error(), ENOSPC);
  EXPECT_EQ(metadata_on_disk(), before);
}

// A line for a name the image's list holds takes that line's place, through
// the volume over the list; taken back, the image's metadata is exactly as
// it was, on the image as in memory.
TEST_F(ImageDriveTest, ListLineReplacedAndTakenBack) {
  ImageDrive drive(platform, "floppy.img", ImageName::single("/work/floppy.img"),
                   ImageMedium::files, format_kb);
  {
    Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
    ASSERT_TRUE(disk.ok());
    ASSERT_TRUE(put_line(**disk, "B.C b").ok());
    ASSERT_TRUE(put_line(**disk, "A.C old").ok());
    ASSERT_TRUE((*disk)->finish().ok());
  }
  const std::string before = *platform.contents("/work/floppy.img");

  // A line put goes onto the image with its file (or when the disk is done): taken back
  // before, the image's metadata is exactly as it was.
  Result<std::unique_ptr<Disk>> disk = load_disk(drive, 2);
  ASSERT_TRUE(disk.ok());
  ASSERT_TRUE(put_line(**disk, "a.c new").ok());
  ASSERT_TRUE(take_back_line(**disk).ok());
  EXPECT_EQ(platform.contents("/work/floppy.img")->substr(0, metadata_bytes()),
            before.substr(0, metadata_bytes()));
  // The volume in memory is the one on the image: the next line goes on from there.
  ASSERT_TRUE(put_line(**disk, "C.C c").ok());
  ASSERT_TRUE((*disk)->finish().ok());
  std::string image = *platform.contents("/work/floppy.img");
  {
    const fat::Volume volume = fat::testing::open_volume(
        std::span(reinterpret_cast<std::uint8_t*>(image.data()), image.size()));
    EXPECT_EQ(fat::testing::read(volume, "DESCRIPT.ION"), "B.C b\r\nA.C old\r\nC.C c\r\n");
  }
  // The line of a name the list holds takes its place, through the volume over the list.
  Result<std::unique_ptr<Disk>> third = load_disk(drive, 3);
  ASSERT_TRUE(third.ok());
  ASSERT_TRUE(put_line(**third, "a.c new").ok());
  ASSERT_TRUE((*third)->finish().ok());
  image = *platform.contents("/work/floppy.img");
  const fat::Volume volume = fat::testing::open_volume(
      std::span(reinterpret_cast<std::uint8_t*>(image.data()), image.size()));
  EXPECT_EQ(fat::testing::read(volume, "DESCRIPT.ION"), "B.C b\r\na.c new\r\nC.C c\r\n");
}

// A file of the name on the image that is read-only, hidden or system is
// never replaced.
TEST_F(ImageDriveTest, FilesThatMustNotBeReplaced) {
  struct Case {
    const char* name;
    std::uint8_t attributes;
    int error;
  };
  const std::vector<Case> cases = {{"archive", 0x20, 0},
                                   {"read-only", 0x01, EACCES},
                                   {"hidden", 0x02, EACCES},
                                   {"system", 0x04, EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = fat::testing::blank(format_kb);
    {
      fat::Volume volume = fat::testing::open_volume(bytes);
      ASSERT_TRUE(fat::testing::write(volume, "OLD.TXT", "old").ok());
    }
    // The root's first entry, OLD.TXT, takes the attributes.
    const std::size_t root = std::size_t{1 + 2 * 9} * fat::sector_bytes;
    bytes[root + 11] = c.attributes;
    platform = FakePlatform();
    SetUp();
    platform.add_file(first_image, text_of(bytes));
    ImageDrive drive = series();
    Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
    ASSERT_TRUE(disk.ok());
    EXPECT_EQ(may_replace(**disk, "old.txt").error(), c.error);
    EXPECT_TRUE(may_replace(**disk, "NEW.TXT").ok());
  }
}

}  // namespace
}  // namespace velm
