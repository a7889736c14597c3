#include "drives/image_name.h"

#include <gtest/gtest.h>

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
    if (c.given) {
      EXPECT_TRUE(name->gives(name->path_for(1)));
    }
  }
}

}  // namespace
}  // namespace velm
