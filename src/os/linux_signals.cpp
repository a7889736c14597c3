#include "os/linux_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "os/standard_output.h"

namespace velm {

namespace {

// Read by the handler, so lock-free; the handler runs on the thread that
// sets them, so program order is all they need.
std::atomic<const char*> unfinished_file{nullptr};
std::atomic<int> terminal_fd{-1};
termios terminal_settings{};  // written before terminal_fd is set
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

sigset_t make_handled_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGXCPU}) {
    sigaddset(&set, signal_number);
  }
  // SIGRTMIN leaves out the ones the C library keeps for itself.
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&set, signal_number);
  }
  return set;
}

extern "C" void end_by_signal(int signal_number) {
  const int saved_errno = errno;
  if (const char* path = unfinished_file.load(std::memory_order_relaxed)) {
    unlink(path);
  }
  if (const int fd = terminal_fd.load(std::memory_order_relaxed); fd >= 0) {
    tcsetattr(fd, TCSANOW, &terminal_settings);
  }
  // What was printed before the signal is the record of what was done.
  write_pending_output_from_handler();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Blocked while its handler runs: raised now, it acts once unblocked, and
  // the process ends by it as it would have without the handler.
  raise(signal_number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  errno = saved_errno;
}

void set_action(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // A second signal waits until the first one's cleaning up is done.
  action.sa_mask = handled_signals();
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

bool install_once() {
  set_action(SIGPIPE, SIG_IGN);
  set_action(SIGXFSZ, SIG_IGN);
  const sigset_t& handled = handled_signals();
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (sigismember(&handled, signal_number) != 1) {
      continue;
    }
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_DFL) {
      set_action(signal_number, end_by_signal);
    }
  }
  return true;
}

}  // namespace

const sigset_t& handled_signals() {
  static const sigset_t set = make_handled_set();
  return set;
}

void install_signal_handlers() {
  static const bool installed = install_once();
  (void)installed;
}

BlockedSignals::BlockedSignals() { pthread_sigmask(SIG_BLOCK, &handled_signals(), &previous_); }

BlockedSignals::~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void set_unfinished_file(const char* path) {
  unfinished_file.store(path, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void set_terminal_to_restore(int fd, const termios& settings) {
  terminal_fd.store(-1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminal_settings = settings;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminal_fd.store(fd, std::memory_order_relaxed);
}

void clear_terminal_to_restore() { terminal_fd.store(-1, std::memory_order_relaxed); }

}  // namespace velm
