// The signals the Linux platform handles, and holding them back.
#include "os/linux_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/child_process_test_helpers.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

const std::vector<int> handled = {SIGHUP,   SIGINT,       SIGQUIT,      SIGTERM, SIGUSR1, SIGUSR2,
                                  SIGALRM,  SIGVTALRM,    SIGPROF,      SIGPOLL, SIGPWR,  SIGXCPU,
                                  SIGRTMIN, SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX};

struct sigaction action_of(int signal_number) {
  struct sigaction action {};
  sigaction(signal_number, nullptr, &action);
  return action;
}

TEST(LinuxSignals, HandlersForExactlyTheHandledSet) {
  const LinuxPlatform platform;
  const auto ours = action_of(SIGTERM).sa_handler;
  ASSERT_NE(ours, SIG_DFL);
  ASSERT_NE(ours, SIG_IGN);
  for (const int signal_number : handled) {
    SCOPED_TRACE(strsignal(signal_number));
    EXPECT_EQ(sigismember(&handled_signals(), signal_number), 1);
    const struct sigaction action = action_of(signal_number);
    // One ignored when the tests started stays ignored.
    EXPECT_TRUE(action.sa_handler == ours || action.sa_handler == SIG_IGN);
    // Its cleaning up is not interrupted by another of them.
    EXPECT_EQ(sigismember(&action.sa_mask, SIGINT), 1);
    EXPECT_EQ(sigismember(&action.sa_mask, SIGRTMAX), 1);
  }
  for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal_number));
    EXPECT_EQ(action_of(signal_number).sa_handler, SIG_IGN);
  }
  // Faults keep their default (or a sanitizer's handler); the others are
  // not velm's business.
  for (const int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
                                  SIGCHLD, SIGWINCH, SIGCONT, SIGTSTP, SIGURG}) {
    SCOPED_TRACE(strsignal(signal_number));
    EXPECT_EQ(sigismember(&handled_signals(), signal_number), 0);
    EXPECT_NE(action_of(signal_number).sa_handler, ours);
  }
}

// A signal that arrives while held acts once released: the process does
// what it was doing first and then ends by that signal.
TEST(LinuxSignals, HeldSignalActsOnceReleased) {
  struct Case {
    int signal = 0;
    bool copy_while_held = false;  // a copy blocks and unblocks the signals on its own
  };
  const std::vector<Case> cases = {
      {.signal = SIGTERM},
      {.signal = SIGINT},
      {.signal = SIGUSR1},
      {.signal = SIGRTMIN},
      {.signal = SIGTERM, .copy_while_held = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.copy_while_held ? ", copy" : ""));
    ScratchDirectory scratch;
    const std::string source = scratch.write("source", "data");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const int status = wait_status_of_child([&] {
      LinuxPlatform platform;
      platform.hold_signals(true);
      raise(c.signal);
      if (c.copy_while_held &&
          !platform.copy_file(source, scratch / "copy", std::nullopt, unwatched_copy()).ok()) {
        return 1;
      }
      if (write(report[1], "held", 4) != 4) {
        return 2;
      }
      platform.hold_signals(false);
      return 3;
    });
    close(report[1]);
    char text[8] = {};
    EXPECT_EQ(read(report[0], text, sizeof text), 4);
    close(report[0]);
    EXPECT_EQ(std::string(text), "held");
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    if (c.copy_while_held) {
      EXPECT_EQ(file_text(scratch / "copy"), "data");
    }
  }
}

}  // namespace
}  // namespace velm
