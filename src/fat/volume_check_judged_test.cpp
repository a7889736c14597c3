// Images of other tools that velm refuses, and broken ones: what fsck.fat
// and mtools say of them agrees with the check on open.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

class FatCheckJudged : public testing::JudgedTest {};

// Layouts velm does not write on: refused as no image it can use.
TEST_F(FatCheckJudged, LayoutsOutsideOursAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // of mkfs.fat, the image's path last but one
  };
  const Case cases[] = {
      {.name = "what mkfs.fat makes of 160 KB: 2048-byte clusters", .arguments = {"160"}},
      {.name = "2048-byte clusters on 1440 KB", .arguments = {"-s", "4", "1440"}},
      {.name = "1024-byte sectors", .arguments = {"-S", "1024", "1440"}},
      {.name = "FAT16", .arguments = {"-F", "16", "-s", "1", "4096"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string path = scratch / "disk.img";
    // The -C option has mkfs.fat create the image file itself. The size in KB must come after the
    // path, so each case's arguments, which end in the size, are added behind it.
    std::vector<std::string> arguments = {"-C", path};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const testing::ToolRun made = testing::run_tool("mkfs.fat", arguments);
    // Without this, a tool that failed to run could pass for an image that was refused.
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    std::vector<std::uint8_t> image = testing::load_image(path);
    const std::vector<std::uint8_t> before = image;
    // EINVAL says that the layout is none velm uses; an image of a known layout with broken
    // contents gives EUCLEAN, as in the next test.
    EXPECT_EQ(Volume::open(image).error(), EINVAL);
    EXPECT_EQ(image, before);
  }
}

// A disk that mtools filled, then broken: fsck.fat (or, for the media byte,
// mtools) finds it broken, and velm refuses it without touching a byte.
TEST_F(FatCheckJudged, BrokenImagesAreRefusedUntouched) {
  ScratchDirectory scratch;
  const std::string made = scratch / "made.img";
  ASSERT_EQ(testing::run_tool("mformat", {"-f", "1440", "-C", "-i", made, "::"}).exit_code, 0);
  ASSERT_EQ(testing::run_tool("mmd", {"-i", made, "::DIR"}).exit_code, 0);
  // In 512-byte clusters the files take three, three, two and one. Those in DIR let a case break
  // something that is found only by going down into a folder.
  for (const auto& [name, size] :
       {std::pair{"A.TXT", 1500}, std::pair{"B.TXT", 1500}, std::pair{"DIR/C.TXT", 700},
        std::pair{"DIR/DESCRIPT.ION", 90}}) {
    const std::string source = scratch.write("source", std::string(size, 'x'));
    ASSERT_EQ(testing::run_tool("mcopy", {"-i", made, source, std::string("::") + name}).exit_code,
              0);
  }
  const std::vector<std::uint8_t> original = testing::load_image(made);
  const Layout layout = layout_of(*floppy_format(1440));
  // The volume is opened on a copy, so that the original stays just as mtools left it for the
  // cases to start from.
  std::vector<std::uint8_t> copy = original;
  Volume reader = testing::open_volume(copy);
  const std::vector<std::uint32_t> a = testing::clusters_of(reader, layout, "A.TXT");
  const std::vector<std::uint32_t> c = testing::clusters_of(reader, layout, "DIR/C.TXT");
  // The cases index these chains up to a[2] and c[1], so their lengths are settled first.
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(c.size(), 2u);

  struct Case {
    const char* name;
    std::function<void(std::span<std::uint8_t>)> apply;
    bool mtools_refuses = false;  // the judge is mdir, not fsck.fat
  };
  // Points a file's directory entry at another first cluster. The name is given as the entry
  // stores it: eight characters padded with spaces, then three of extension, without the dot.
  const auto set_start = [&](std::span<std::uint8_t> image, const char* stored, std::uint32_t to) {
    put16(testing::short_entry(image, layout, stored).value(), entry::first_cluster,
          static_cast<std::uint16_t>(to));
  };
  // Most cases break one rule and keep the others. B.TXT moved to a[0] still has the three
  // clusters its size needs, and the 90-byte list moved to c[1] still has its one, so the sharing
  // alone must be noticed. Data clusters run from 2 to 2848, which makes 2847 + 2 the first number
  // past them.
  const Case cases[] = {
      {.name = "cross-linked files",
       .apply = [&](auto image) { set_start(image, "B       TXT", a[0]); }},
      {.name = "a loop", .apply = [&](auto image) { testing::set_fat(image, layout, a[2], a[0]); }},
      {.name = "a chain past the last cluster",
       .apply = [&](auto image) { testing::set_fat(image, layout, a[1], 2847 + 2); }},
      {.name = "a chain shorter than the size",
       .apply = [&](auto image) { testing::set_fat(image, layout, a[1], end_of_chain); }},
      {.name = "a chain longer than the size",
       .apply =
           [&](auto image) {
             // Cluster 2000 lies far beyond the ten clusters in use, so the chain becomes four
             // clusters long for a size that needs three, without meeting another chain.
             testing::set_fat(image, layout, a[2], 2000);
             testing::set_fat(image, layout, 2000, end_of_chain);
           }},
      {.name = "a list sharing a cluster with a file",
       .apply = [&](auto image) { set_start(image, "DESCRIPTION", c[1]); }},
      {.name = "a bad media byte",
       .apply = [&](auto image) { image[boot::media] = 0xF1; },
       .mtools_refuses = true},
      {.name = "a FAT of another media byte",
       .apply = [&](auto image) { testing::set_fat(image, layout, 0, 0xFF8); },
       .mtools_refuses = true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case breaks a new copy, so the faults do not add up.
    std::vector<std::uint8_t> image = original;
    k.apply(image);
    // Kept after the fault is applied: opening must not repair or otherwise change the image.
    const std::vector<std::uint8_t> broken = image;
    EXPECT_EQ(Volume::open(image).error(), EUCLEAN);
    EXPECT_EQ(image, broken);
    const std::string path = scratch / "broken.img";
    testing::save_image(path, image);
    if (k.mtools_refuses) {
      EXPECT_NE(testing::run_tool("mdir", {"-i", path, "::"}).exit_code, 0);
    } else {
      const testing::ToolRun fsck = testing::check_image(path);
      EXPECT_NE(fsck.exit_code, 0) << fsck.output;
    }
  }
}

// A cluster marked in use that no file reaches is lost, not a fault: the
// disk takes files, and fsck.fat reports only the lost cluster.
TEST_F(FatCheckJudged, ALostClusterPasses) {
  std::vector<std::uint8_t> image = testing::blank(720);
  const Layout layout = layout_of(*floppy_format(720));
  // An end mark on a cluster that no directory entry leads to makes it a lost chain of one.
  testing::set_fat(image, layout, 500, end_of_chain);
  Volume volume = testing::open_volume(image);
  // The lost cluster counts as used, so no new file is given it: 712 of 713 are free.
  EXPECT_EQ(volume.free_clusters(), 713u - 1);
  ASSERT_TRUE(testing::write_path(volume, "dir/file.txt", "file").ok());
  ScratchDirectory scratch;
  const std::string path = scratch / "disk.img";
  testing::save_image(path, image);
  const testing::ToolRun fsck = testing::check_image(path);
  // The count of exactly one also shows that writing the folder and its file left no further
  // cluster lost.
  EXPECT_NE(fsck.output.find("Reclaimed 1 unused cluster"), std::string::npos) << fsck.output;
  EXPECT_EQ(testing::copy_out(path, "dir/file.txt"), "file");
}

}  // namespace
}  // namespace velm::fat
