// The key read on a terminal: whether it ends with a key or the program is
// interrupted or terminated during it, the terminal's settings are as before.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The program prints the prompt, flushes it and only then switches the
// terminal; wait until echo is off, so the signal arrives during the read.
bool wait_for_raw_mode(int terminal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    termios now{};
    if (tcgetattr(terminal, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

struct Pty {
  Pty() { ok = openpty(&master, &slave, nullptr, nullptr, nullptr) == 0; }
  ~Pty() {
    if (ok) {
      close(master);
      close(slave);
    }
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool ok = false;
  int master = -1;
  int slave = -1;
};

TEST(TerminalKeyRead, SettingsAreRestoredAfterAKeyAndAfterASignal) {
  struct Case {
    const char* name;
    int signal;  // 0: a key is typed instead
  };
  const Case cases[] = {{"key", 0},
                        {"SIGINT", SIGINT},
                        {"SIGTERM", SIGTERM},
                        {"SIGUSR1", SIGUSR1},
                        {"SIGALRM", SIGALRM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.ok) << "openpty: " << std::strerror(errno);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    ASSERT_NE(before.c_lflag & ECHO, 0u);

    ScratchDirectory scratch;
    write_file(scratch.path() + "/A.TXT", "a file");
    std::filesystem::create_directory(scratch.path() + "/disk");
    ProcessOptions options;
    options.arguments = {"A.TXT", "a:"};
    options.env = {{"VELM_DRIVE_A", scratch.path() + "/disk"}};
    options.directory = scratch.path();
    options.terminal = pty.slave;
    RunningVelm velm = start_velm(options);
    ASSERT_TRUE(wait_for_output(velm, prompt_a));
    ASSERT_TRUE(wait_for_raw_mode(pty.slave));
    if (c.signal != 0) {
      kill(velm.pid, c.signal);
    } else {
      ASSERT_EQ(write(pty.master, "k", 1), 1);
    }
    const ProcessResult result = finish_velm(velm);
    ASSERT_FALSE(result.timed_out);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after));
    if (c.signal != 0) {
      EXPECT_EQ(result.signal, c.signal);
      EXPECT_FALSE(exists(scratch.path() + "/disk/A.TXT"));
    } else {
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(read_file(scratch.path() + "/disk/A.TXT"), "a file");
    }
    EXPECT_EQ(result.errors, "");
  }
}

}  // namespace
}  // namespace velm::e2e
