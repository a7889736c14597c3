// Opening a file that may turn out to be a FIFO or a device.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "os/unique_fd.h"
#include "result/result.h"

namespace velm {

enum class Accepted {
  regular_file,
  regular_file_or_block_device,
};

// Opens without waiting (a FIFO or a device could block the open or the
// first read), checks with fstat that the file is of an accepted kind, then
// clears O_NONBLOCK so that reads and writes go on as usual (the status
// flags of `flags`, O_APPEND among them, stay). EISDIR for a
// directory, EINVAL for any other kind, errno when the open fails. `info`,
// when given, receives what fstat said.
Result<UniqueFd> open_checked(const std::string& path, int flags,
                              Accepted accepted = Accepted::regular_file, mode_t mode = 0666,
                              struct stat* info = nullptr);

// As open_checked, for `name` relative to the open directory dir_fd.
Result<UniqueFd> open_checked_at(int dir_fd, const char* name, int flags,
                                 Accepted accepted = Accepted::regular_file, mode_t mode = 0666,
                                 struct stat* info = nullptr);

// Clears O_NONBLOCK from an open file's status flags; 0 or errno.
int clear_nonblocking(int fd);

}  // namespace velm
