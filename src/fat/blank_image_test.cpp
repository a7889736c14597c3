/*
 * Checks that a floppy format is found by its exact capacity in KB, and that a near miss such as
 * 1441 gives null.
 */
#include "fat/blank_image.h"

#include <gtest/gtest.h>

#include "fat/geometry.h"

namespace velm::fat {
namespace {

TEST(FatFloppyFormat, LooksUpByCapacity) {
  ASSERT_NE(floppy_format(1440), nullptr);
  EXPECT_EQ(floppy_format(1440)->clusters, 2847u);
  EXPECT_EQ(floppy_format(2880)->root_entries, 240u);
  EXPECT_EQ(floppy_format(0), nullptr);
  EXPECT_EQ(floppy_format(1400), nullptr);
  EXPECT_EQ(floppy_format(1441), nullptr);
}

}  // namespace
}  // namespace velm::fat
