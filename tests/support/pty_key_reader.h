// For the tests: a child process that reads keys through LinuxPlatform from
// the slave side of a pseudo-terminal (or from a pipe) and reports each one.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "os/linux_platform.h"

namespace velm {

inline bool same_settings(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

struct KeyReaderOptions {
  int reads = 1;
  // Short: what a test types at once arrives at once.
  std::chrono::milliseconds pause{30};
  int caught_before_start = 0;  // a signal the child catches before its platform exists
  int caught_after_start = 0;   // one it catches once its platform exists
  bool nonblocking = false;     // standard input set to O_NONBLOCK
  bool piped = false;           // standard input is a pipe, not the terminal
};

class KeyReader {
 public:
  explicit KeyReader(const KeyReaderOptions& options = {}) {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(tcgetattr(slave_, &initial_), 0);
    int results[2];
    EXPECT_EQ(pipe(results), 0);
    int input[2] = {-1, -1};
    if (options.piped) {
      EXPECT_EQ(pipe(input), 0);
    }
    const int child_input = options.piped ? input[0] : slave_;
    if (options.nonblocking) {
      fcntl(child_input, F_SETFL, fcntl(child_input, F_GETFL) | O_NONBLOCK);
    }
    child_ = fork();
    if (child_ == 0) {
      alarm(10);  // never outlive a broken test
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      close(results[0]);
      close(master_);
      dup2(child_input, STDIN_FILENO);
      catch_signal(options.caught_before_start);
      LinuxPlatform platform("/proc/self/mountinfo", options.pause);
      catch_signal(options.caught_after_start);
      for (int i = 0; i < options.reads; ++i) {
        const int key = platform.read_key();
        if (write(results[1], &key, sizeof key) != sizeof key) {
          _exit(2);
        }
      }
      _exit(0);
    }
    close(results[1]);
    results_ = results[0];
    if (options.piped) {
      input_read_end_ = input[0];
      input_ = input[1];
    }
  }
  ~KeyReader() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      wait_for_child();
    }
    for (const int fd : {results_, master_, slave_, input_, input_read_end_}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // Waits until the child has put the terminal into key mode.
  bool wait_for_key_mode() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      termios now{};
      if (tcgetattr(slave_, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0) {
        return now.c_cc[VMIN] == 1 && now.c_cc[VTIME] == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Waits until the child sleeps (blocked, waiting for input) or has ended.
  void wait_until_child_waits() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const auto after_name = text.rfind(") ");
      if (after_name == std::string::npos || text[after_name + 2] == 'S' ||
          text[after_name + 2] == 'Z') {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void type(const std::string& bytes) const {
    const int fd = input_ >= 0 ? input_ : master_;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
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
  // What was typed and is still unread, read without waiting once the child
  // has ended; the terminal's settings are put back afterwards.
  std::string left_unread() const {
    termios now{};
    tcgetattr(slave_, &now);
    termios raw = now;
    raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string left(64, '\0');
    const ssize_t count = read(slave_, left.data(), left.size());
    left.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    tcsetattr(slave_, TCSANOW, &now);
    return left;
  }
  // The status flags of the child's standard input, shared with this process.
  int input_flags() const {
    return fcntl(input_read_end_ >= 0 ? input_read_end_ : slave_, F_GETFL);
  }

 private:
  static void catch_signal(int signal_number) {
    if (signal_number != 0) {
      struct sigaction action {};
      action.sa_handler = [](int) {};  // no SA_RESTART: the read is interrupted
      sigemptyset(&action.sa_mask);
      sigaction(signal_number, &action, nullptr);
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int results_ = -1;
  int input_ = -1;  // write end of the pipe, when piped
  int input_read_end_ = -1;
  pid_t child_ = -1;
  termios initial_{};
};

}  // namespace velm
