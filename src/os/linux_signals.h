// The signals that end a run. Their handlers are installed once, at start;
// what must not be left half done when one arrives (a copy's temporary file,
// a terminal in key mode) is registered here, and the handler puts it right
// and writes out what standard output still holds (standard_output.h)
// before the process ends by the same signal.
#pragma once

#include <signal.h>
#include <termios.h>

namespace velm {

// HUP, INT, QUIT, TERM, USR1, USR2, ALRM, VTALRM, PROF, POLL, PWR, XCPU and
// SIGRTMIN..SIGRTMAX. Fault signals (SEGV, BUS, FPE, ILL, ABRT, TRAP, SYS)
// keep their default action.
const sigset_t& handled_signals();

// Once per process; later calls change nothing. Each handled signal whose
// action is still the default gets the handler: one that was ignored when
// the process started stays ignored. SIGPIPE and SIGXFSZ are ignored, so a
// broken pipe or the file size limit is a failed write (EPIPE, EFBIG).
void install_signal_handlers();

// Blocks the handled signals while it lives and then puts the signal mask
// back as it was; one that arrived meanwhile acts then.
class BlockedSignals {
 public:
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_{};
};

// The file a handled signal removes; nullptr for none. The text must stay
// in place until it is unregistered. One at a time: copies never overlap.
void set_unfinished_file(const char* path);

// The terminal settings a handled signal puts back, until cleared.
void set_terminal_to_restore(int fd, const termios& settings);
void clear_terminal_to_restore();

}  // namespace velm
