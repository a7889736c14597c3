#include "os/linux_signals.h"

namespace velm {

namespace {

void (*volatile pending_cleanup)() = nullptr;

extern "C" void clean_up_and_reraise(int signal_number) {
  if (void (*cleanup)() = pending_cleanup) {
    cleanup();
  }
  // SA_RESETHAND has put back the default action and SA_NODEFER leaves the
  // signal unblocked, so raising it again ends the process at once.
  raise(signal_number);
}

}  // namespace

void catch_terminating_signals(SavedSignals& saved, void (*cleanup)()) {
  pending_cleanup = cleanup;
  for (std::size_t i = 0; i < terminating_signal_count; ++i) {
    saved.installed[i] = false;
    sigaction(terminating_signals[i], nullptr, &saved.previous[i]);
    if (saved.previous[i].sa_handler == SIG_IGN) {
      continue;  // an ignored signal stays ignored
    }
    struct sigaction action {};
    action.sa_handler = clean_up_and_reraise;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    saved.installed[i] = sigaction(terminating_signals[i], &action, nullptr) == 0;
  }
}

void release_terminating_signals(const SavedSignals& saved) {
  for (std::size_t i = 0; i < terminating_signal_count; ++i) {
    if (saved.installed[i]) {
      sigaction(terminating_signals[i], &saved.previous[i], nullptr);
    }
  }
  pending_cleanup = nullptr;
}

}  // namespace velm
