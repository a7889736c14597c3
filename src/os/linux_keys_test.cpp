#include "os/linux_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "os/linux_platform.h"

namespace velm {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool same_settings(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// A pseudo-terminal with a child process reading keys from its slave side.
class KeyReader {
 public:
  // The child calls read_key `reads` times and reports each key through a
  // pipe. With catch_usr1, SIGUSR1 interrupts its reads (no SA_RESTART).
  explicit KeyReader(int reads, bool catch_usr1 = false) {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(tcgetattr(slave_, &initial_), 0);
    int results[2];
    EXPECT_EQ(pipe(results), 0);
    child_ = fork();
    if (child_ == 0) {
      alarm(10);  // never outlive a broken test
      close(results[0]);
      close(master_);
      dup2(slave_, STDIN_FILENO);
      if (catch_usr1) {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
      }
      LinuxPlatform platform;
      for (int i = 0; i < reads; ++i) {
        const int key = platform.read_key();
        if (write(results[1], &key, sizeof key) != sizeof key) {
          _exit(2);
        }
      }
      _exit(0);
    }
    close(results[1]);
    results_ = results[0];
  }
  ~KeyReader() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      wait_for_child();
    }
    close(results_);
    close(master_);
    close(slave_);
  }
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // Waits until the child has put the terminal into key mode.
  bool wait_for_key_mode() const {
    const auto deadline = steady_clock::now() + milliseconds(5000);
    while (steady_clock::now() < deadline) {
      termios now{};
      if (tcgetattr(slave_, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0) {
        return now.c_cc[VMIN] == 1 && now.c_cc[VTIME] == 0;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  }
  void type(const std::string& bytes) const {
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The next key the child reported; -2 when it reported none.
  int next_key() const {
    int key = -2;
    if (read(results_, &key, sizeof key) != sizeof key) {
      return -2;
    }
    return key;
  }
  void signal_child(int signal_number) const { kill(child_, signal_number); }
  // The child's wait status.
  int wait_for_child() {
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return status;
  }
  bool settings_as_before() const {
    termios now{};
    return tcgetattr(slave_, &now) == 0 && same_settings(now, initial_);
  }
  // Whether the terminal wrote anything back, such as an echo.
  bool terminal_output_pending() const {
    pollfd ready{master_, POLLIN, 0};
    return poll(&ready, 1, 100) > 0;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  int results_ = -1;
  pid_t child_ = -1;
  termios initial_{};
};

TEST(LinuxKeys, TerminalKeys) {
  struct Step {
    std::string typed;      // written at once, once the child waits for a key
    std::vector<int> keys;  // what the child reads from it
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"plain key", {{"a", {'a'}}}},
      {"byte above 127", {{"\xe9", {0xe9}}}},
      {"ESC alone", {{"\x1b", {27}}, {"b", {'b'}}}},
      {"cursor key leaves nothing behind", {{"\x1b[Ax", {0, 'x'}}}},
      {"function key F1", {{"\x1bOPy", {0, 'y'}}}},
      {"function key F5", {{"\x1b[15~z", {0, 'z'}}}},
      {"console function key", {{"\x1b[[Aw", {0, 'w'}}}},
      {"modified cursor key", {{"\x1b[1;5C", {0}}, {"q", {'q'}}}},
      {"Alt and a key", {{"\x1bx", {0}}, {"\x1b", {27}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t reads = 0;
    for (const Step& step : c.steps) {
      reads += step.keys.size();
    }
    KeyReader reader(static_cast<int>(reads));
    for (const Step& step : c.steps) {
      ASSERT_TRUE(reader.wait_for_key_mode());
      reader.type(step.typed);
      for (const int key : step.keys) {
        EXPECT_EQ(reader.next_key(), key);
      }
    }
    const int status = reader.wait_for_child();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(reader.settings_as_before());
    EXPECT_FALSE(reader.terminal_output_pending()) << "a key was echoed";
  }
}

TEST(LinuxKeys, TerminatingSignalDuringReadRestoresTheTerminal) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    KeyReader reader(1);
    ASSERT_TRUE(reader.wait_for_key_mode());
    reader.signal_child(signal_number);
    const int status = reader.wait_for_child();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(reader.settings_as_before());
  }
}

TEST(LinuxKeys, OtherSignalDuringReadIsWaitedOut) {
  KeyReader reader(1, true);
  ASSERT_TRUE(reader.wait_for_key_mode());
  reader.signal_child(SIGUSR1);
  reader.signal_child(SIGWINCH);
  std::this_thread::sleep_for(milliseconds(50));
  ASSERT_TRUE(reader.wait_for_key_mode());
  reader.type("k");
  EXPECT_EQ(reader.next_key(), 'k');
  const int status = reader.wait_for_child();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(reader.settings_as_before());
}

// Standard input replaced by the read end of a pipe for one test.
class PipedInput {
 public:
  explicit PipedInput(const std::string& bytes) : saved_(dup(STDIN_FILENO)) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  ~PipedInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;

 private:
  int saved_;
};

TEST(LinuxKeys, PipedInputIsOneKeyPerByte) {
  const PipedInput input("a\x1b[A\xff");
  LinuxPlatform platform;
  for (const int key : std::vector<int>{'a', 27, '[', 'A', 0xff, -1, -1}) {
    EXPECT_EQ(platform.read_key(), key);
  }
}

TEST(LinuxKeys, ReadErrorIsNoKey) {
  const int saved = dup(STDIN_FILENO);
  const int write_only = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(write_only, 0);
  dup2(write_only, STDIN_FILENO);
  close(write_only);
  LinuxPlatform platform;
  EXPECT_EQ(platform.read_key(), -1);
  dup2(saved, STDIN_FILENO);
  close(saved);
}

TEST(LinuxKeys, ConsoleTextIsShownBeforeTheKeyIsAwaited) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    close(input[1]);
    close(output[0]);
    LinuxPlatform platform;
    platform.write_console("Insert disk");  // standard output is a pipe: fully buffered
    const int key = platform.read_key();
    platform.write_console(key == 'y' ? " yes" : " no");
    std::fflush(stdout);
    _exit(0);
  }
  close(input[0]);
  close(output[1]);
  pollfd ready{output[0], POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1) << "the prompt was not flushed";
  char text[64] = {};
  EXPECT_EQ(read(output[0], text, sizeof text), 11);
  EXPECT_EQ(std::string(text), "Insert disk");
  ASSERT_EQ(write(input[1], "y", 1), 1);
  close(input[1]);
  int status = 0;
  waitpid(child, &status, 0);
  std::string rest(64, '\0');
  rest.resize(
      static_cast<std::size_t>(std::max<ssize_t>(0, read(output[0], rest.data(), rest.size()))));
  EXPECT_EQ(rest, " yes");
  close(output[0]);
}

}  // namespace
}  // namespace velm
