// Signals during a key read on a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "support/pty_key_reader.h"

namespace velm {
namespace {

// Each signal velm handles ends the run by that signal, and the terminal's
// settings are as they were before the key read.
TEST(LinuxKeySignals, HandledSignalDuringReadRestoresTheTerminal) {
  const std::vector<int> signals = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1,
                                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL,
                                    SIGPWR,  SIGXCPU, SIGRTMIN,  SIGRTMAX};
  for (const int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    KeyReader reader;
    ASSERT_TRUE(reader.wait_for_key_mode());
    reader.signal_child(signal_number);
    const int status = reader.wait_for_child();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(reader.settings_as_before());
  }
}

// A signal with a handler of its own interrupts the read, which goes on.
TEST(LinuxKeySignals, OtherSignalDuringReadIsWaitedOut) {
  struct Case {
    const char* name;
    KeyReaderOptions options;
    int signal = 0;
  };
  const std::vector<Case> cases = {
      {"handler there before the platform", {.caught_before_start = SIGUSR1}, SIGUSR1},
      // The platform installs its handlers once, at start, never again for a
      // key read: a handler set after that stays in force.
      {"handler set after the platform's", {.caught_after_start = SIGINT}, SIGINT},
      {"signal that velm leaves alone", {}, SIGWINCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyReader reader(c.options);
    ASSERT_TRUE(reader.wait_for_key_mode());
    reader.signal_child(c.signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(reader.wait_for_key_mode());
    reader.type("k");
    EXPECT_EQ(reader.next_key(), 'k');
    const int status = reader.wait_for_child();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(reader.settings_as_before());
  }
}

}  // namespace
}  // namespace velm
