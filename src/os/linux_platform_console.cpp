// Standard input, output and error of the Linux platform.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os/linux_io.h"
#include "os/linux_keys.h"
#include "os/linux_platform.h"

namespace velm {

int LinuxPlatform::read_key() {
  // A prompt without a line end may still sit in the stdio buffer; it must be visible before the
  // wait begins.
  flush_standard_output();
  return read_key_from(STDIN_FILENO, key_pause_);
}

void LinuxPlatform::write_console(std::string_view text) {
  // fwrite need not set errno when it falls short, and an old value would then be taken for the
  // cause.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    remember_console_error(errno);
  }
}

Status LinuxPlatform::flush_console() {
  flush_standard_output();
  return status_of(console_error_);
}

// Written straight to the descriptor, without stdio; a failure here has nowhere left to be
// reported.
void LinuxPlatform::write_error(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

bool LinuxPlatform::error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void LinuxPlatform::flush_standard_output() {
  errno = 0;
  if (std::fflush(stdout) != 0) {
    remember_console_error(errno);
  }
}

void LinuxPlatform::remember_console_error(int error) {
  if (console_error_ == 0) {
    // The first error is kept, as later ones are often only its consequences.
    console_error_ = error != 0 ? error : EIO;
  }
}

}  // namespace velm
