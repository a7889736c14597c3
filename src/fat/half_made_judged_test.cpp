// What a cut-off run leaves on an image that mtools made, cleared: fsck.fat
// -n finds nothing afterwards and every file reads back.
#include <gtest/gtest.h>

#include <string>

#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/half_made.h"
#include "fat/layout.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

class FatHalfMadeJudged : public testing::JudgedTest {};

TEST_F(FatHalfMadeJudged, FsckFindsNothingOnAClearedImageOfMtools) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "disk.img";
  const std::string kept = scratch.write("Kept file.txt", std::string(3000, 'k'));
  ASSERT_EQ(testing::run_tool("mformat", {"-f", "720", "-C", "-i", path, "::"}).exit_code, 0);
  ASSERT_EQ(testing::run_tool("mcopy", {"-i", path, kept, "::"}).exit_code, 0);
  ASSERT_EQ(testing::run_tool("mmd", {"-i", path, "::Folder"}).exit_code, 0);
  std::vector<std::uint8_t> image = testing::load_image(path);
  const Layout layout = read_layout(image).value();
  // Lost clusters, in the first FAT only, and a long name whose short entry went.
  write_fat12_entry(std::span(image).subspan(layout.fat_offset(0)), 600, end_of_chain);
  {
    Volume volume = testing::open_volume(image);
    ASSERT_TRUE(testing::write_path(volume, "Folder/Half made long name.bin", "half").ok());
    testing::short_entry(image, layout, "HALFMA~1BIN").value()[entry::name] = entry::deleted_mark;
  }
  testing::save_image(path, image);
  ASSERT_NE(testing::check_image(path).exit_code, 0) << "the cut-off image should need fsck";

  ASSERT_TRUE(clear_half_made(image).ok());
  testing::save_image(path, image);
  const testing::ToolRun fsck = testing::check_image(path);
  EXPECT_EQ(fsck.exit_code, 0) << fsck.output << fsck.errors;
  EXPECT_TRUE(testing::holds_tree(
      image, {.files = {{"Kept file.txt", std::string(3000, 'k')}}, .folders = {"Folder"}}));
}

}  // namespace
}  // namespace velm::fat
