#include "e2e/velm_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "os/linux_io.h"

namespace velm::e2e {

namespace {

void close_quietly(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// A sanitized test binary hands its sanitizer settings on to the sanitized
// program, so that a report there fails the test in the same way.
const char* const forwarded[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

int milliseconds_left(const RunningVelm& velm) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      velm.deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits up to timeout_ms for output or errors and reads what came; false when
// both are closed or the time is up.
bool read_some(RunningVelm& velm, int timeout_ms, int extra_fd = -1, short extra_events = 0,
               short* extra_revents = nullptr) {
  pollfd polled[3] = {
      {velm.output, POLLIN, 0}, {velm.errors, POLLIN, 0}, {extra_fd, extra_events, 0}};
  if (velm.output < 0 && velm.errors < 0 && extra_fd < 0) {
    return false;
  }
  const int ready = poll(polled, 3, timeout_ms);
  if (ready < 0 && errno != EINTR) {
    return false;
  }
  if (ready == 0) {
    return false;
  }
  int* fds[2] = {&velm.output, &velm.errors};
  std::string* sinks[2] = {&velm.result.output, &velm.result.errors};
  for (int i = 0; i < 2; ++i) {
    if (*fds[i] >= 0 && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[65536];
      const ssize_t got = read(*fds[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close_quietly(*fds[i]);
      }
    }
  }
  if (extra_revents != nullptr) {
    *extra_revents = polled[2].revents;
  }
  return true;
}

// A stream of the program: the descriptor the child gets (-1: none) and the
// end the test reads (-1 when the stream is not captured).
struct Ends {
  int child = -1;
  int test = -1;
};

Ends stream_ends(Stream stream, unsigned short columns) {
  if (stream == Stream::closed) {
    return {};
  }
  if (stream == Stream::full_device) {
    const int device = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (device < 0) {
      throw std::runtime_error("cannot open /dev/full");
    }
    return {device, -1};
  }
  if (stream == Stream::terminal) {
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_col = columns;
    if (openpty(&master, &slave, nullptr, &raw, columns != 0 ? &size : nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return {slave, master};
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (stream == Stream::broken_pipe) {
    close_quietly(ends[0]);
  }
  return {ends[1], ends[0]};
}

// In the child: descriptor n becomes sources[n], or is closed for -1. A test
// started with 0, 1 or 2 closed gets its own descriptors there: a source
// that is its own target only drops close-on-exec (dup2 onto itself would
// leave it set), any other below 3 first moves out of the way.
void give_standard_descriptors(int (&sources)[3]) {
  for (int target = 0; target < 3; ++target) {
    if (sources[target] >= 0 && sources[target] < 3 && sources[target] != target) {
      sources[target] = fcntl(sources[target], F_DUPFD_CLOEXEC, 3);
    }
  }
  for (int target = 0; target < 3; ++target) {
    if (sources[target] < 0) {
      close(target);
    } else if (sources[target] == target) {
      fcntl(target, F_SETFD, 0);
    } else {
      dup2(sources[target], target);
    }
  }
}

}  // namespace

RunningVelm start_velm(const ProcessOptions& options) {
  // A program that ends without reading all its input must not take the
  // test down with it.
  signal(SIGPIPE, SIG_IGN);
  int in[2] = {-1, -1};
  if (options.terminal < 0 && pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  Ends out = stream_ends(options.output, options.terminal_columns);
  Ends err = stream_ends(options.errors, options.terminal_columns);
  std::vector<std::string> argv_text = options.wrapper;
  argv_text.push_back(VELM_BINARY);
  argv_text.insert(argv_text.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : argv_text) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> env_text = {"PATH=/usr/bin:/bin"};
  for (const char* name : forwarded) {
    const char* value = std::getenv(name);
    if (value != nullptr && options.env.count(name) == 0) {
      env_text.push_back(std::string(name) + "=" + value);
    }
  }
  for (const auto& [name, value] : options.env) {
    env_text.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& entry : env_text) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  const rlimit limit{options.file_size_limit, options.file_size_limit};

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    int standard[3] = {options.terminal >= 0 ? options.terminal : in[0], out.child, err.child};
    give_standard_descriptors(standard);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
      _exit(126);
    }
    if (options.file_size_limit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(125);
    }
    if (options.user >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.group)) != 0 ||
         setuid(static_cast<uid_t>(options.user)) != 0)) {
      _exit(124);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close_quietly(in[0]);
  close_quietly(out.child);
  close_quietly(err.child);
  RunningVelm velm;
  velm.pid = pid;
  velm.input = in[1];
  velm.output = out.test;
  velm.errors = err.test;
  velm.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  return velm;
}

std::size_t occurrences(std::string_view output, std::string_view text) {
  std::size_t count = 0;
  for (auto at = output.find(text); at != std::string_view::npos;
       at = output.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

bool wait_for_output(RunningVelm& velm, std::string_view text, std::size_t times) {
  while (occurrences(velm.result.output, text) < times) {
    if (!read_some(velm, milliseconds_left(velm))) {
      return occurrences(velm.result.output, text) >= times;
    }
  }
  return true;
}

void send_input(RunningVelm& velm, std::string_view bytes) {
  if (velm.input >= 0 && !write_all(velm.input, bytes).ok()) {
    close_quietly(velm.input);  // the program has gone
  }
}

ProcessResult finish_velm(RunningVelm& velm) {
  close_quietly(velm.input);
  while (velm.output >= 0 || velm.errors >= 0) {
    if (milliseconds_left(velm) == 0) {
      velm.result.timed_out = true;
      kill(velm.pid, SIGKILL);
      break;
    }
    read_some(velm, milliseconds_left(velm));
  }
  close_quietly(velm.output);
  close_quietly(velm.errors);
  // A program whose streams are not captured, or that closed them, may
  // still run: it is killed at the deadline too.
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(velm.pid, &status, velm.result.timed_out ? 0 : WNOHANG);
    if (ended == velm.pid || (ended < 0 && errno != EINTR)) {
      break;
    }
    if (ended == 0 && milliseconds_left(velm) == 0) {
      velm.result.timed_out = true;
      kill(velm.pid, SIGKILL);
    } else if (ended == 0) {
      usleep(1000);
    }
  }
  if (WIFEXITED(status)) {
    velm.result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    velm.result.signal = WTERMSIG(status);
  }
  return velm.result;
}

ProcessResult run_velm(const ProcessOptions& options) {
  RunningVelm velm = start_velm(options);
  // Input is written as the program takes it, while its output is read, so
  // that neither side blocks the other.
  if (velm.input >= 0) {
    fcntl(velm.input, F_SETFL, O_NONBLOCK);
  }
  std::size_t written = 0;
  if (options.input.empty()) {
    close_quietly(velm.input);
  }
  while (velm.input >= 0 && milliseconds_left(velm) > 0) {
    short revents = 0;
    read_some(velm, milliseconds_left(velm), velm.input, POLLOUT, &revents);
    if ((revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t put =
          write(velm.input, options.input.data() + written, options.input.size() - written);
      if (put > 0) {
        written += static_cast<std::size_t>(put);
      }
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
        close_quietly(velm.input);
      }
    }
  }
  return finish_velm(velm);
}

void write_file(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << contents;
  if (!file) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

}  // namespace velm::e2e
