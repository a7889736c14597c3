// Cleaning up when a signal ends the process in the middle of something
// that must not be left half done (a terminal in key mode, a half-written
// temporary file).
#pragma once

#include <csignal>
#include <cstddef>

namespace velm {

inline constexpr int terminating_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
inline constexpr std::size_t terminating_signal_count =
    sizeof terminating_signals / sizeof *terminating_signals;

struct SavedSignals {
  struct sigaction previous[terminating_signal_count] = {};
  bool installed[terminating_signal_count] = {};
};

// Until release_terminating_signals, each of the terminating signals that is
// not ignored first runs `cleanup` (which must be async-signal-safe) and then
// ends the process as it would have without it.
void catch_terminating_signals(SavedSignals& saved, void (*cleanup)());
void release_terminating_signals(const SavedSignals& saved);

}  // namespace velm
