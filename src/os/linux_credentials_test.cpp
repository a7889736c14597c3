// Whether a file's mode lets this process read it, as the Linux platform's
// stat tells: judged by the open itself, as a user the permissions hold back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/child_process_test_helpers.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

TEST(LinuxCredentials, ReadableAsTheOpenFinds) {
  constexpr uid_t nobody = 65534;
  ScratchDirectory scratch;
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  const std::vector<mode_t> modes = {0000, 0400, 0440, 0444, 0644, 0604, 0040};
  for (const mode_t mode : modes) {
    const std::string path = scratch / ("file" + std::to_string(mode));
    scratch.write("file" + std::to_string(mode), "data");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // In a child: root would read every one.
  const int differences = exit_code_of_child([&] {
    if (geteuid() == 0 && setuid(nobody) != 0) {
      return 255;
    }
    LinuxPlatform platform;
    int differ = 0;
    for (std::size_t i = 0; i < modes.size(); ++i) {
      const std::string path = scratch / ("file" + std::to_string(modes[i]));
      const int fd = open(path.c_str(), O_RDONLY);
      const bool opens = fd >= 0;
      if (fd >= 0) {
        close(fd);
      }
      if (platform.stat_path(path).readable != opens) {
        differ |= 1 << i;
      }
    }
    return differ;
  });
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace velm
