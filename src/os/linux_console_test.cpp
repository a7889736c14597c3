// Standard output and error of the Linux platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/child_process_test_helpers.h"

namespace velm {
namespace {

// The null device takes every write, the full device refuses with ENOSPC, and the pipe fails with
// EPIPE.
enum class Output { null_device, full_device, pipe_nobody_reads };

// Makes standard output what the case asks for; false when it cannot.
bool redirect_output(Output output) {
  int fd = -1;
  switch (output) {
    case Output::null_device:
      fd = open("/dev/null", O_WRONLY);
      break;
    case Output::full_device:
      fd = open("/dev/full", O_WRONLY);
      break;
    case Output::pipe_nobody_reads: {
      int ends[2];
      if (pipe(ends) != 0) {
        return false;
      }
      // This is the pipe's only read end; with it closed, a write has no reader and fails.
      close(ends[0]);
      fd = ends[1];
      break;
    }
  }
  // dup2 returns the descriptor it was asked to fill, so any other value means that standard
  // output is unchanged.
  return fd >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
}

TEST(LinuxConsole, FlushReportsTheFirstFailedWrite) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  enum class Then { nothing, key_read, output_repaired };
  struct Case {
    const char* name = "";
    Output output = Output::null_device;
    std::size_t text_bytes = 0;
    Then then = Then::nothing;
    int error = 0;
  };
  // An error left out is 0, so an empty flush must succeed even on the full device: with no text
  // there is nothing to fail.
  const std::vector<Case> cases = {
      {.name = "written", .output = Output::null_device, .text_bytes = 100},
      {.name = "nothing to write", .output = Output::full_device},
      {.name = "flush fails", .output = Output::full_device, .text_bytes = 100, .error = ENOSPC},
      {.name = "write fails before the flush",
       .output = Output::full_device,
       .text_bytes = 100'000,
       .error = ENOSPC},
      // SIGPIPE is ignored: the write fails instead of ending the process.
      {.name = "pipe nobody reads",
       .output = Output::pipe_nobody_reads,
       .text_bytes = 100,
       .error = EPIPE},
      // The prompt is flushed before the key is read; its failure is the one
      // reported at the end, when output works again.
      {.name = "flush before a key read fails",
       .output = Output::full_device,
       .text_bytes = 100,
       .then = Then::output_repaired,
       .error = ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard output is replaced in a child, so the test's own output stays usable. The child's
    // exit code is the errno, 0 for success; 255 marks a failed setup and equals none of the
    // expected errors.
    EXPECT_EQ(exit_code_of_child([&] {
                if (!redirect_output(c.output)) {
                  return 255;
                }
                LinuxPlatform platform;
                platform.write_console(std::string(c.text_bytes, 'x'));
                if (c.then == Then::output_repaired) {
                  // Reading /dev/null ends at once, so read_key returns without waiting for
                  // anybody to press a key.
                  const int no_keys = open("/dev/null", O_RDONLY);
                  dup2(no_keys, STDIN_FILENO);
                  platform.read_key();
                  // From here a write can succeed. The final flush must still report the earlier
                  // ENOSPC, not the success of this later text.
                  redirect_output(Output::null_device);
                  platform.write_console("more text");
                }
                return platform.flush_console().error();
              }),
              c.error);
  }
}

TEST(LinuxConsole, ErrorsAreWrittenAtOnce) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(exit_code_of_child([&] {
              dup2(ends[1], STDERR_FILENO);
              LinuxPlatform platform;
              // _exit runs no destructors and flushes no stdio buffers, so the text reaches the
              // pipe only if write_error wrote it itself.
              platform.write_error("velm: standard output: No space left on device\n");
              // Ended without flushing anything.
              _exit(0);
              // Never reached; it gives the lambda the int result that the helper's exit code is
              // taken from.
              return 1;
            }),
            0);
  // While the parent holds a write end, a read from an empty pipe would block instead of reporting
  // the end.
  close(ends[1]);
  std::string text(100, '\0');
  const ssize_t count = read(ends[0], text.data(), text.size());
  close(ends[0]);
  // A failed read (-1) and an empty pipe (0) both leave an empty text, which the comparison then
  // reports.
  text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  EXPECT_EQ(text, "velm: standard output: No space left on device\n");
}

TEST(LinuxConsole, WidthOfTheTerminalOfStandardError) {
  struct Case {
    const char* name = "";
    bool terminal = false;
    unsigned short columns = 0;  // the terminal's
    std::size_t expected = 0;
  };
  const std::vector<Case> cases = {
      {.name = "a terminal 40 wide", .terminal = true, .columns = 40, .expected = 40},
      {.name = "a terminal that does not say", .terminal = true},
      {.name = "a pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = c.columns;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(exit_code_of_child([&] {
                dup2(c.terminal ? slave : ends[1], STDERR_FILENO);
                LinuxPlatform platform;
                return static_cast<int>(platform.error_columns());
              }),
              static_cast<int>(c.expected));
    for (const int fd : {master, slave, ends[0], ends[1]}) {
      close(fd);
    }
  }
}

// A handled signal ends the process by that signal, and standard output
// still gets every byte printed before it, once.
TEST(LinuxConsole, PrintedTextIsWrittenWhenASignalEndsTheProcess) {
  struct Case {
    const char* name = "";
    std::vector<std::size_t> first;  // texts of these sizes printed, then the signal
    bool held = false;               // the signal comes while signals are held...
    std::size_t later_bytes = 0;     // ... and this is printed before they are let go
  };
  const std::vector<Case> cases = {
      {.name = "a line", .first = {40}},
      {.name = "more than a buffer at once", .first = {100'000}},
      {.name = "a full buffer written, the rest kept", .first = {10'000, 10'000, 10'000}},
      {.name = "held signal", .first = {40}, .held = true, .later_bytes = 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);
      close(ends[0]);
      dup2(ends[1], STDOUT_FILENO);
      LinuxPlatform platform;
      for (const std::size_t bytes : c.first) {
        platform.write_console(std::string(bytes, 'a'));
      }
      if (c.held) {
        platform.hold_signals(true);
      }
      kill(getpid(), SIGTERM);
      platform.write_console(std::string(c.later_bytes, 'b'));
      platform.hold_signals(false);
      _exit(0);  // not reached: the signal ends it
    }
    close(ends[1]);
    std::string text;
    char piece[4096];
    for (ssize_t count; (count = read(ends[0], piece, sizeof piece)) > 0;) {
      text.append(piece, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    std::size_t first_bytes = 0;
    for (const std::size_t bytes : c.first) {
      first_bytes += bytes;
    }
    EXPECT_EQ(text.size(), first_bytes + c.later_bytes);
    EXPECT_TRUE(text == std::string(first_bytes, 'a') + std::string(c.later_bytes, 'b'));
  }
}

}  // namespace
}  // namespace velm
