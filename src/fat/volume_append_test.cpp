/*
 * Checks which byte last_byte() gives for files that end at different places in a cluster, and
 * which errors it and read_file() give for empty, absent and badly named files.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fat/dir_entry.h"
#include "fat/layout.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::bytes;
using testing::open_volume;
using testing::read;
using testing::test_time;

TEST(FatVolumeRead, LastByteSaysHowAListEnds) {
  std::vector<std::uint8_t> image = blank(720);
  Volume volume = open_volume(image);
  ASSERT_TRUE(testing::write(volume, "ENDED", "line\r\n").ok());
  // With 1024-byte clusters the "y" stands alone in a second cluster, while the next file ends
  // exactly at the end of its second one.
  ASSERT_TRUE(testing::write(volume, "OPEN", std::string(1024, 'x') + "y").ok());
  ASSERT_TRUE(testing::write(volume, "FULL", std::string(2048, 'z')).ok());
  ASSERT_TRUE(testing::write(volume, "EMPTY", "").ok());
  EXPECT_EQ(volume.last_byte("ended").value(), '\n');
  EXPECT_EQ(volume.last_byte("open").value(), 'y');
  EXPECT_EQ(volume.last_byte("full").value(), 'z');
  EXPECT_EQ(volume.last_byte("empty").error(), ENODATA);
  EXPECT_EQ(volume.last_byte("absent").error(), ENOENT);
  EXPECT_EQ(volume.read_file("absent").error(), ENOENT);
  EXPECT_EQ(volume.read_file("a:b").error(), EINVAL);
  EXPECT_EQ(read(volume, "empty"), "");
}

}  // namespace
}  // namespace velm::fat
