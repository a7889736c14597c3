// Standard input, output and error of the Linux platform.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os/linux_io.h"
#include "os/linux_keys.h"
#include "os/linux_platform.h"

namespace velm {

int LinuxPlatform::read_key() {
  std::fflush(stdout);
  return read_key_from(STDIN_FILENO);
}

void LinuxPlatform::write_console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

Status LinuxPlatform::flush_console() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return fail(errno != 0 ? errno : EIO);
  }
  return {};
}

void LinuxPlatform::write_error(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

}  // namespace velm
