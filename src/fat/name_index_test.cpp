#include "fat/name_index.h"

#include <gtest/gtest.h>

#include <string>

namespace velm::fat {
namespace {

TEST(NameIndex, ErasedKeysAreGoneAndEveryOtherIsFound) {
  // Enough keys that many share their first cell, erased where they sit in the runs.
  NameIndex index;
  constexpr std::uint32_t keys = 500;
  for (std::uint32_t n = 0; n < keys; ++n) {
    ASSERT_TRUE(index.insert("NAME" + std::to_string(n), n));
  }
  for (std::uint32_t n = 0; n < keys; n += 3) {
    EXPECT_TRUE(index.erase("NAME" + std::to_string(n)));
  }
  EXPECT_FALSE(index.erase("NAME0"));
  // Two more keys of one value, both erased by it.
  index.insert("OTHER", keys);
  index.insert("other", keys);
  index.erase_value(keys);
  for (std::uint32_t n = 0; n < keys; ++n) {
    const std::optional<std::uint32_t> found = index.find("NAME" + std::to_string(n));
    if (n % 3 == 0) {
      EXPECT_FALSE(found.has_value()) << n;
    } else {
      EXPECT_EQ(found, n);
    }
  }
  EXPECT_FALSE(index.find("OTHER").has_value());
  EXPECT_FALSE(index.find("other").has_value());
  EXPECT_EQ(index.size(), keys - (keys + 2) / 3);
}

}  // namespace
}  // namespace velm::fat
