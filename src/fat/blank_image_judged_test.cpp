/*
 * Checks blank images of every listed floppy format against outside tools. Each image is saved to
 * a scratch directory of its own, where a file system checker must accept it as empty and minfo
 * must read back the geometry it was made from. Then mformat makes a disk of the same capacity and
 * serial, and the two are compared byte for byte.
 */
#include "fat/blank_image.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fat/boot_sector.h"
#include "fat/geometry.h"
#include "support/judges.h"
#include "support/scratch_directory.h"

namespace velm::fat {
namespace {

using testing::JudgedTest;

// Repeated as text in the minfo check and in the mformat arguments below; all three must change
// together.
constexpr std::uint32_t serial = 0x1D7981CC;

class FatBlankImage : public JudgedTest {};

TEST_F(FatBlankImage, EveryFormatIsWhatTheJudgesExpect) {
  for (const Geometry& g : floppy_formats()) {
    SCOPED_TRACE(g.kb);
    ScratchDirectory scratch;
    const std::string ours = scratch / "ours.img";
    testing::save_image(ours, blank_image(g, serial));

    const testing::ToolRun fsck = testing::check_image(ours);
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output << fsck.errors;
    // The cluster total is checked too, as a good exit code alone would not show it: 1440 KB must
    // give "0/2847 clusters".
    EXPECT_NE(fsck.output.find("0 files, 0/" + std::to_string(g.clusters) + " clusters"),
              std::string::npos)
        << fsck.output;

    // Indexing a map makes an empty string for a field minfo did not print, so a missing field
    // fails its comparison.
    std::map<std::string, std::string> info = testing::minfo_fields(ours);
    EXPECT_EQ(info["sectors per track"], std::to_string(g.sectors_per_track));
    EXPECT_EQ(info["heads"], std::to_string(g.heads));
    EXPECT_EQ(info["cluster size"], std::to_string(g.sectors_per_cluster) + " sectors");
    EXPECT_EQ(info["max available root directory slots"], std::to_string(g.root_entries));
    EXPECT_EQ(info["small size"], std::to_string(g.total_sectors) + " sectors");
    EXPECT_EQ(info["sectors per fat"], std::to_string(g.sectors_per_fat));
    EXPECT_EQ(info["fats"], "2");
    EXPECT_EQ(info["reserved (boot) sectors"], "1");
    EXPECT_EQ(info["hidden sectors"], "0");
    EXPECT_EQ(info["serial number"], "1D7981CC");
    EXPECT_EQ(info["disk type"], "FAT12   ");

    // mformat lays the disk out the same way: boot sector fields after the
    // OEM name, the FATs and the root all agree; the boot code is our own.
    const std::string theirs = scratch / "theirs.img";
    const testing::ToolRun made = testing::run_tool(
        "mformat", {"-f", std::to_string(g.kb), "-N", "1D7981CC", "-C", "-i", theirs, "::"});
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    const std::vector<std::uint8_t> a = testing::load_image(ours);
    const std::vector<std::uint8_t> b = testing::load_image(theirs);
    // Must stop the test here: the comparisons below index both images by the bounds of ours.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = boot::bytes_per_sector; i < boot::code; ++i) {
      EXPECT_EQ(a[i], b[i]) << "boot sector byte " << i;
    }
    EXPECT_TRUE(std::equal(a.begin() + sector_bytes, a.end(), b.begin() + sector_bytes));
  }
}

}  // namespace
}  // namespace velm::fat
