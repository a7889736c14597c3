// The names of files on the disk, from the real working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "names/full_name.h"
#include "os/linux_platform.h"
#include "support/process_environment.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

TEST(LinuxNames, FullNameKeepsLinkNames) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkdir((scratch / "real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((scratch / "real/deeper").c_str(), 0700), 0);
  ASSERT_EQ(symlink("real/deeper", (scratch / "link").c_str()), 0);
  scratch.write("real/deeper/main.c", "x");
  LinuxPlatform platform;
  const WorkingDirectory inside(scratch.path());
  EXPECT_EQ(full_name(platform.current_directory(), "link/main.c").value_or(""),
            scratch / "link/main.c");
  // By text, not through the link, where .. would lead to real/.
  EXPECT_EQ(full_name(platform.current_directory(), "link/../main.c").value_or(""),
            scratch / "main.c");
}

}  // namespace
}  // namespace velm
