/*
 * Checks that closed standard descriptors get filled and open ones are left alone. For each case a
 * child process points 0, 1 and 2 at a known device, closes the listed ones and calls the function
 * under test. It then inspects each descriptor and returns the first mismatch as its exit code,
 * which the parent compares with all_well.
 */
#include "os/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/child_process_test_helpers.h"

namespace velm {
namespace {

// What a child found wrong, as its exit code.
enum Finding {
  all_well = 0,
  // Steps of ten leave room to add the descriptor number: 21 means descriptor 1 is open on
  // something other than /dev/null.
  not_opened = 10,
  not_null_device = 20,
  wrong_access = 30,
  replaced = 40,
  later_file_took_a_standard_number = 50,
  call_failed = 60,
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  struct Case {
    const char* name = "";
    std::vector<int> closed = {};
  };
  const std::vector<Case> cases = {
      {.name = "none closed"},
      {.name = "standard output closed", .closed = {1}},
      {.name = "standard input closed", .closed = {0}},
      {.name = "standard error closed", .closed = {2}},
      {.name = "all closed", .closed = {0, 1, 2}},
      {.name = "input and error closed", .closed = {0, 2}},
  };
  struct stat null_device {};
  ASSERT_EQ(stat("/dev/null", &null_device), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exit_code_of_child([&] {
                // Standard streams of their own, so that what stays open is known.
                const int scratch_fd = open("/dev/zero", O_RDONLY);
                for (const int fd : {0, 1, 2}) {
                  dup2(scratch_fd, fd);
                }
                close(scratch_fd);
                struct stat before {};
                // Taken before the closing; one status serves for all three, since each is a
                // duplicate of the same open file.
                fstat(0, &before);
                for (const int fd : c.closed) {
                  close(fd);
                }
                if (!open_closed_standard_descriptors().ok()) {
                  return int{call_failed};
                }
                for (const int fd : {0, 1, 2}) {
                  struct stat now {};
                  if (fstat(fd, &now) != 0) {
                    return not_opened + fd;
                  }
                  const bool was_closed =
                      std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
                  if (!was_closed && !same_file(now, before)) {
                    return replaced + fd;
                  }
                  // st_rdev is the device a node stands for, so it tells /dev/null from the
                  // /dev/zero used above.
                  if (was_closed && now.st_rdev != null_device.st_rdev) {
                    return not_null_device + fd;
                  }
                  // F_GETFL also returns status flags; the mask leaves only the access mode to
                  // compare.
                  const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
                  if (was_closed && access != (fd == 0 ? O_RDONLY : O_WRONLY)) {
                    return wrong_access + fd;
                  }
                }
                // open takes the lowest free number, so a result above 2 shows that none of the
                // three was left closed.
                const int later = open("/dev/null", O_RDONLY);
                return later > 2 ? int{all_well} : int{later_file_took_a_standard_number};
              }),
              all_well);
  }
}

}  // namespace
}  // namespace velm
