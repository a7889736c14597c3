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
#include "os/pty_key_reader.h"

namespace velm {
namespace {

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
    KeyReader reader({.reads = static_cast<int>(reads)});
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
