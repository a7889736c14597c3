// A signal ignored when the program starts stays ignored; one that is not
// ends the run by that signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

// Ignores a signal in this process while the program is started, so that
// the program inherits it ignored.
RunningVelm start_ignoring(const ProcessOptions& options, int signal_number, bool ignored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous {};
  if (ignored) {
    sigaction(signal_number, &ignore, &previous);
  }
  RunningVelm velm = start_velm(options);
  if (ignored) {
    sigaction(signal_number, &previous, nullptr);
  }
  return velm;
}

class InheritedSignals : public DriveA {};

TEST_F(InheritedSignals, SignalAtThePrompt) {
  struct Case {
    int signal = 0;
    bool ignored_at_start = false;
  };
  const std::vector<Case> cases = {
      {.signal = SIGINT, .ignored_at_start = true},  // as for a job started with &
      {.signal = SIGHUP, .ignored_at_start = true},  // as under nohup
      {.signal = SIGUSR1, .ignored_at_start = true},  {.signal = SIGINT, .ignored_at_start = false},
      {.signal = SIGUSR1, .ignored_at_start = false},
  };
  write_file(source + "/A.TXT", "a file");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) +
                 (c.ignored_at_start ? ", ignored at start" : ""));
    std::filesystem::remove_all(disk);
    std::filesystem::create_directory(disk);
    RunningVelm velm = start_ignoring(options({"src/A.TXT", "a:"}), c.signal, c.ignored_at_start);
    ASSERT_TRUE(wait_for_output(velm, prompt_a));
    kill(velm.pid, c.signal);
    send_input(velm, "k");
    const ProcessResult result = finish_velm(velm);
    ASSERT_FALSE(result.timed_out);
    if (c.ignored_at_start) {
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(read_file(disk + "/A.TXT"), "a file");
    } else {
      EXPECT_EQ(result.signal, c.signal);
      EXPECT_FALSE(exists(disk + "/A.TXT"));
    }
    EXPECT_EQ(result.errors, "");
  }
}

}  // namespace
}  // namespace velm::e2e
