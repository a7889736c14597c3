// Signals during a copy: a handled one ends the process by that signal and
// leaves neither the temporary file nor a target behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

// A child process copying a sparse file big enough that its copy is still
// running when the test acts; `prepare` runs in the child once its platform
// exists.
class CopyingChild {
 public:
  explicit CopyingChild(const ScratchDirectory& scratch, void (*prepare)() = nullptr)
      : disk_(scratch / "disk") {
    EXPECT_EQ(mkdir(disk_.c_str(), 0700), 0);
    const std::string source = scratch.write("source", "");
    EXPECT_EQ(truncate(source.c_str(), off_t{4} << 30), 0);
    child_ = fork();
    if (child_ == 0) {
      alarm(20);  // never outlive a broken test
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      LinuxPlatform platform;
      if (prepare != nullptr) {
        prepare();
      }
      _exit(platform.copy_file(source, disk_ + "/TARGET", std::nullopt, unwatched_copy()).ok() ? 0
                                                                                               : 1);
    }
  }
  ~CopyingChild() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      finish();
    }
  }
  CopyingChild(const CopyingChild&) = delete;
  CopyingChild& operator=(const CopyingChild&) = delete;

  // Waits until the temporary file is there; false when the copy ended first.
  bool started() {
    for (int waited = 0; waited < 5000; ++waited) {
      if (!names_in(disk_).empty()) {
        return true;
      }
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return false;
      }
      usleep(1000);
    }
    return false;
  }
  void signal(int signal_number) const { kill(child_, signal_number); }
  // The child's wait status.
  int finish() {
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return status;
  }
  std::vector<std::string> names_on_disk() const { return names_in(disk_); }

 private:
  std::string disk_;
  pid_t child_ = -1;
};

TEST(LinuxCopySignals, HandledSignalLeavesNoTemporaryFile) {
  struct Case {
    std::string name;
    std::vector<int> sent;
    int ended_by = 0;
  };
  std::vector<Case> cases;
  for (const int signal_number :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL,
        SIGPWR, SIGXCPU, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    cases.push_back({strsignal(signal_number), {signal_number}, signal_number});
  }
  // Ignored, so that a closed pipe is a failed write; the run goes on until
  // the next signal.
  cases.push_back({"SIGPIPE", {SIGPIPE, SIGTERM}, SIGTERM});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    CopyingChild copying(scratch);
    if (!copying.started()) {
      GTEST_SKIP() << "the copy ended before it could be interrupted";
    }
    for (const int signal_number : c.sent) {
      copying.signal(signal_number);
    }
    const int status = copying.finish();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.ended_by);
    EXPECT_TRUE(copying.names_on_disk().empty());
  }
}

constexpr int exit_from_own_handler = 42;

// The platform's handlers are installed once, at start: a copy does not
// install them again over one the process set later.
TEST(LinuxCopySignals, HandlerSetAfterStartStaysInForceDuringACopy) {
  ScratchDirectory scratch;
  CopyingChild copying(scratch, [] {
    struct sigaction action {};
    action.sa_handler = [](int) { _exit(exit_from_own_handler); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
  });
  if (!copying.started()) {
    GTEST_SKIP() << "the copy ended before it could be interrupted";
  }
  copying.signal(SIGTERM);
  const int status = copying.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), exit_from_own_handler);
}

}  // namespace
}  // namespace velm
