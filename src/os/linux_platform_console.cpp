// Standard input, output and error of the Linux platform.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "os/linux_io.h"
#include "os/linux_keys.h"
#include "os/linux_platform.h"
#include "os/standard_output.h"

namespace velm {

int LinuxPlatform::read_key() {
  // A prompt without a line end may still sit in the stdio buffer; it must be visible before the
  // wait begins.
  flush_standard_output();
  return read_key_from(STDIN_FILENO, key_pause_);
}

void LinuxPlatform::write_console(std::string_view text) {
  if (const Status written = write_standard_output(text); !written) {
    remember_console_error(written.error());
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

std::size_t LinuxPlatform::error_columns() {
  winsize size{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void LinuxPlatform::flush_standard_output() {
  if (const Status flushed = velm::flush_standard_output(); !flushed) {
    remember_console_error(flushed.error());
  }
}

void LinuxPlatform::remember_console_error(int error) {
  if (console_error_ == 0) {
    // The first error is kept, as later ones are often only its consequences.
    console_error_ = error != 0 ? error : EIO;
  }
}

}  // namespace velm
