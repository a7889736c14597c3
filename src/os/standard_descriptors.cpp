#include "os/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velm {

Status open_closed_standard_descriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free number: fd itself, as the ones below it are open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      return fail(errno);
    }
    if (opened != fd) {
      const int error = dup2(opened, fd) < 0 ? errno : 0;
      close(opened);
      if (error != 0) {
        return fail(error);
      }
    }
  }
  return {};
}

}  // namespace velm
