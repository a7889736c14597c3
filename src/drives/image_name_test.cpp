/*
 * Checks which paths a mapping gives, which name two mappings share, and which disk number a path
 * stands for. Tables of mappings with expected answers pin down the padding and overlap rules. A
 * brute-force run then looks for shared names that shared_name misses, with gives as the judge.
 */
#include "drives/image_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velm {
namespace {

// The names path_for gives for disk numbers from 1 on, and no others.
TEST(ImageName, Gives) {
  struct Case {
    std::string mapping;
    std::string path;
    bool given;
  };
  // The digits must fill the field, and zeros may pad only up to its width: under %02d, 001 has
  // three digits and starts with 0, so it fails, while 100 passes. For a%dd, the path ad is no
  // longer than the fixed letters a and d, which leaves no room for a number.
  const std::vector<Case> cases = {
      {.mapping = "disk%02d.img", .path = "disk01.img", .given = true},
      {.mapping = "disk%02d.img", .path = "disk99.img", .given = true},
      {.mapping = "disk%02d.img", .path = "disk100.img", .given = true},
      {.mapping = "disk%02d.img", .path = "disk00.img", .given = false},
      {.mapping = "disk%02d.img", .path = "disk1.img", .given = false},
      {.mapping = "disk%02d.img", .path = "disk001.img", .given = false},
      {.mapping = "disk%02d.img", .path = "disk0a.img", .given = false},
      {.mapping = "disk%02d.img", .path = "disk.img", .given = false},
      {.mapping = "disk%02d.img", .path = "disk01.img.log", .given = false},
      {.mapping = "d%d.img", .path = "d7.img", .given = true},
      {.mapping = "d%d.img", .path = "d12345678901.img", .given = true},
      {.mapping = "d%d.img", .path = "d07.img", .given = false},
      {.mapping = "d%d.img", .path = "d0.img", .given = false},
      {.mapping = "100%%-%d", .path = "100%-3", .given = true},
      {.mapping = "100%%-%d", .path = "100%%-3", .given = false},
      {.mapping = "%d", .path = "5", .given = true},
      {.mapping = "a%dd", .path = "ad", .given = false},
      {.mapping = "one.img", .path = "one.img", .given = true},
      {.mapping = "one.img", .path = "one1.img", .given = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapping + " " + c.path);
    const Result<ImageName> name = ImageName::parse(c.mapping);
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(name->gives(c.path), c.given);
    // Disk 1 must come back too: path_for pads it to disk01.img under %02d, and gives has to
    // accept that.
    if (c.given) {
      EXPECT_TRUE(name->gives(name->path_for(1)));
    }
  }
}

// A name two mappings both give, for any disk numbers: the series' names
// checked against each other, whatever number reaches them.
TEST(ImageName, SharedName) {
  struct Case {
    std::string first;
    std::string second;
    std::optional<std::string> shared;
  };
  // The shortest shared name wins. For part%d and part1%d, one digit is too short for the second,
  // so two are tried: the first must be the 1 of part1, the second may not be 0, and part11
  // results. x%02dy and x00%dy share nothing, since a number longer than its field cannot start
  // with 0.
  const std::vector<Case> cases = {
      {.first = "disk%02d.img", .second = "disk%02d.img", .shared = "disk01.img"},
      {.first = "disk%02d.img", .second = "disk%d.img", .shared = "disk10.img"},
      {.first = "%d", .second = "%03d", .shared = "100"},
      {.first = "d%d.txt", .second = "d%d.img", .shared = std::nullopt},
      {.first = "%d.img", .second = "disk%d.img", .shared = std::nullopt},
      {.first = "part%d", .second = "part1%d", .shared = "part11"},
      {.first = "a%03d", .second = "a1%d", .shared = "a110"},
      {.first = "x%02dy", .second = "x0%dy", .shared = "x01y"},
      {.first = "x%02dy", .second = "x00%dy", .shared = std::nullopt},
      {.first = "x%03dy", .second = "x00%dy", .shared = "x001y"},
      {.first = "%d-%%", .second = "1%d-%%", .shared = "11-%"},
      {.first = "list%d.txt", .second = "list%d.txt.img", .shared = std::nullopt},
      {.first = "l%d/files", .second = "l12/%d", .shared = std::nullopt},
      {.first = "disk05.img", .second = "disk%02d.img", .shared = "disk05.img"},
      {.first = "disk%02d.img", .second = "disk5.img", .shared = std::nullopt},
      {.first = "one.img", .second = "one.img", .shared = "one.img"},
      {.first = "one.img", .second = "two.img", .shared = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + c.second);
    const Result<ImageName> first = ImageName::parse(c.first);
    const Result<ImageName> second = ImageName::parse(c.second);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first->shared_name(*second), c.shared);
    // Swapping the two must not change the answer, although the search counts digits from the
    // receiver's field.
    EXPECT_EQ(second->shared_name(*first), c.shared);
  }
}

// No name of the first series up to disk 1200 is one of the second's when
// shared_name finds none (one it finds is checked by gives).
TEST(ImageName, SharedNameMissesNone) {
  // Four beginnings, four endings and three fields make 48 series, so 2304 ordered pairs. Digits
  // in the fixed parts can fall inside the other series' number.
  std::vector<ImageName> series;
  for (const std::string before : {"", "1", "0", "a1"}) {
    for (const std::string after : {"", "0", "9", "b"}) {
      for (const std::string field : {"%d", "%02d", "%03d"}) {
        // The result is dereferenced unchecked: each of these mappings has exactly one valid
        // field.
        series.push_back(*ImageName::parse(before + field + after));
      }
    }
  }
  // High enough to pass 999, where numbers outgrow even the %03d field.
  constexpr std::int64_t checked_disks = 1200;
  for (const ImageName& first : series) {
    for (const ImageName& second : series) {
      if (const std::optional<std::string> shared = first.shared_name(second)) {
        EXPECT_TRUE(first.gives(*shared) && second.gives(*shared)) << *shared;
        continue;
      }
      for (std::int64_t disk = 1; disk <= checked_disks; ++disk) {
        // One direction is enough, because the outer loops also visit the pair swapped.
        ASSERT_FALSE(second.gives(first.path_for(disk))) << first.path_for(disk);
      }
    }
  }
}

TEST(ImageName, NumberOf) {
  const Result<ImageName> names = ImageName::parse("disk%02d.img");
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names->number_of("disk07.img"), 7);
  EXPECT_EQ(names->number_of("disk123.img"), 123);
  EXPECT_EQ(names->number_of("disk7.img"), std::nullopt);
  // Twenty nines pass gives but exceed std::int64_t, so the conversion fails and no number comes
  // back.
  EXPECT_EQ(names->number_of("disk99999999999999999999.img"), std::nullopt);
  EXPECT_EQ(ImageName::single("disk07.img").number_of("disk07.img"), std::nullopt);
}

}  // namespace
}  // namespace velm
