#include "os/linux_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/keys.h"
#include "os/linux_platform.h"
#include "support/pty_key_reader.h"

namespace velm {
namespace {

using std::chrono::milliseconds;

// A case is a series of prompts answered by one child, so a later step also shows that the earlier
// key left nothing behind that would answer for it.
TEST(LinuxKeys, TerminalKeys) {
  struct Step {
    std::string typed;      // written at once, once the child waits for a key
    std::vector<int> keys;  // what the child reads from it
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::string left = "";  // typed and still unread after the last key
  };
  const std::vector<Case> cases = {
      {.name = "plain key", .steps = {{"a", {'a'}}}},
      {.name = "two-byte UTF-8 character is one key",
       .steps = {{"\xc3\xa9", {0xc3}}, {"b", {'b'}}}},
      {.name = "three-byte UTF-8 character", .steps = {{"\xe2\x82\xac", {0xe2}}}},
      {.name = "four-byte UTF-8 character", .steps = {{"\xf0\x9f\x98\x80", {0xf0}}}},
      {.name = "lead byte with nothing after it", .steps = {{"\xe9", {0xe9}}, {"c", {'c'}}}},
      {.name = "byte that begins no character", .steps = {{"\xff", {0xff}}}},
      {.name = "ESC alone", .steps = {{"\x1b", {key_escape}}, {"b", {'b'}}}},
      {.name = "ESC pressed twice", .steps = {{"\x1b\x1b", {key_escape}}}},
      {.name = "cursor key is read whole", .steps = {{"\x1b[Ax", {key_special}}}, .left = "x"},
      {.name = "function key F1", .steps = {{"\x1bOPy", {key_special}}}, .left = "y"},
      {.name = "function key F5", .steps = {{"\x1b[15~z", {key_special}}}, .left = "z"},
      {.name = "console function key", .steps = {{"\x1b[[Aw", {key_special}}}, .left = "w"},
      {.name = "modified cursor key", .steps = {{"\x1b[1;5C", {key_special}}, {"q", {'q'}}}},
      {.name = "Alt and a key", .steps = {{"\x1bx", {key_special}}, {"\x1b", {key_escape}}}},
      {.name = "Alt and a UTF-8 character", .steps = {{"\x1b\xc3\xa9", {key_special}}}},
      // The second press is type-ahead by the next prompt and is discarded.
      {.name = "key pressed twice answers one prompt", .steps = {{"kk", {'k'}}, {"n", {'n'}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t reads = 0;
    for (const Step& step : c.steps) {
      // The child is told beforehand how many keys to read. "ESC alone" has two steps of one key
      // each, so it reads 2 and then exits.
      reads += step.keys.size();
    }
    KeyReader reader({.reads = static_cast<int>(reads)});
    for (const Step& step : c.steps) {
      // Every step waits anew, because the switch to key mode discards type-ahead: bytes typed
      // before it would be lost and no key would come. The same discard removes the second "k" of
      // "kk" before "n" is typed.
      ASSERT_TRUE(reader.wait_for_key_mode());
      reader.type(step.typed);
      for (const int key : step.keys) {
        EXPECT_EQ(reader.next_key(), key);
      }
    }
    const int status = reader.wait_for_child();
    // WEXITSTATUS means something only for a child that exited by itself, so a child ended by a
    // signal fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(reader.settings_as_before());
    EXPECT_FALSE(reader.terminal_output_pending()) << "a key was echoed";
    // This shows where a sequence was held to end. In "\x1b[Ax" the key stops at "A" and "x"
    // remains; reading too far would leave nothing, stopping too early would leave "Ax".
    EXPECT_EQ(reader.left_unread(), c.left);
  }
}

// The rest of a key that lags behind its first byte by less than the pause
// belongs to it; what comes after the answer does not.
TEST(LinuxKeys, PauseTellsALoneByteFromTheStartOfAKey) {
  // The cases come in pairs, one for ESC and one for a UTF-8 lead byte: first with the rest
  // arriving in time, then with the rest arriving after the answer.
  struct Case {
    std::string name;
    milliseconds pause{0};
    std::string first;
    std::optional<milliseconds> gap = std::nullopt;  // nothing: the rest follows the answer
    std::string rest;
    int key = key_none;
    std::string left = "";
  };
  const std::vector<Case> cases = {
      // As a slow remote link delivers a cursor key.
      {.name = "cursor key with a gap within the default pause",
       .pause = default_key_pause,
       .first = "\x1b",
       .gap = milliseconds(80),
       .rest = "[A",
       .key = key_special},
      {.name = "UTF-8 character with a gap within the default pause",
       .pause = default_key_pause,
       .first = "\xc3",
       .gap = milliseconds(80),
       .rest = "\xa9",
       .key = 0xc3},
      {.name = "ESC answered once the pause is over",
       .pause = milliseconds(20),
       .first = "\x1b",
       .rest = "[A",
       .key = key_escape,
       .left = "[A"},
      {.name = "lead byte answered once the pause is over",
       .pause = milliseconds(20),
       .first = "\xc3",
       .rest = "\xa9",
       .key = 0xc3,
       .left = "\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyReader reader({.pause = c.pause});
    ASSERT_TRUE(reader.wait_for_key_mode());
    reader.type(c.first);
    // With a gap the rest is typed while the child is still collecting the key: 80 ms is well
    // within the 300 ms pause. Without one the answer is fetched first, which proves that the
    // pause of 20 ms ran out, and the rest can then only stay unread.
    if (c.gap) {
      std::this_thread::sleep_for(*c.gap);
      reader.type(c.rest);
      EXPECT_EQ(reader.next_key(), c.key);
    } else {
      EXPECT_EQ(reader.next_key(), c.key);
      reader.type(c.rest);
    }
    const int status = reader.wait_for_child();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reader.left_unread(), c.left);
  }
}

// Standard input with O_NONBLOCK (set by another program sharing it) is
// waited for, and its flags are left as they were.
TEST(LinuxKeys, NonblockingInputIsWaitedFor) {
  for (const bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "pipe" : "terminal");
    KeyReader reader({.nonblocking = true, .piped = piped});
    // A pipe has no terminal settings, so there is no key mode to wait for.
    if (!piped) {
      ASSERT_TRUE(reader.wait_for_key_mode());
    }
    // Typing only now makes the child meet an empty input first. Were the byte there already, the
    // read would succeed at once and O_NONBLOCK would not be put to the test.
    reader.wait_until_child_waits();
    reader.type("k");
    EXPECT_EQ(reader.next_key(), 'k');
    const int status = reader.wait_for_child();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(reader.input_flags() & O_NONBLOCK, 0);
    EXPECT_TRUE(reader.settings_as_before());
  }
}

// Standard input replaced by the read end of a pipe for one test.
class PipedInput {
 public:
  // The bytes are written before anything reads them, so they must fit into the pipe's buffer; a
  // longer text would block here.
  explicit PipedInput(const std::string& bytes) : saved_(dup(STDIN_FILENO)) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // With the last write end closed, a reader gets end of input after the bytes instead of
    // waiting for more.
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  // Puts the former standard input back, which also closes the pipe's read end, so that later
  // tests in this process are not affected.
  ~PipedInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;

 private:
  // Owned duplicate of the standard input that was in place before.
  int saved_;
};

// For scripts: every byte is a key, and none is discarded.
TEST(LinuxKeys, PipedInputIsOneKeyPerByte) {
  const PipedInput input("a\x1b[A\xc3\xa9\xff");
  LinuxPlatform platform;
  // Seven bytes give seven keys: ESC is plain 27 here, not key_escape, and bytes from 0x80 up come
  // out positive. End of input gives -1, and gives it again when asked again.
  for (const int key : std::vector<int>{'a', 27, '[', 'A', 0xc3, 0xa9, 0xff, -1, -1}) {
    EXPECT_EQ(platform.read_key(), key);
  }
}

TEST(LinuxKeys, ReadErrorIsNoKey) {
  const int saved = dup(STDIN_FILENO);
  // Reading from a write-only descriptor fails with EBADF, which must look the same to the caller
  // as end of input.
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
    (void)platform.flush_console();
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
