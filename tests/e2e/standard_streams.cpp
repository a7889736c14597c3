/*
 * Starts the program under test in a child process with chosen standard streams, feeds it its
 * input and gathers what it prints and how it ended. The pipes, argument list and environment are
 * built before the fork, so the child only rewires descriptors, changes directory and executes.
 * The parent then drops the child's pipe ends, writes the input, reads both outputs together and
 * finally reaps the process. One deadline spans the reading and the waiting.
 */
#include "e2e/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace velm::e2e {

namespace {

constexpr int timeout_ms = 30'000;
const char* const forwarded[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// An end is -1 once closed, and both close_end and poll pass over negative descriptors.
struct Ends {
  int read = -1;
  int write = -1;
};

Ends make_pipe() {
  int ends[2];
  // Close-on-exec keeps the program from inheriting spare pipe ends; a leftover write end of its
  // own input would keep it from seeing the end. The copies dup2 makes lack the flag, so they
  // survive execve.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  return {ends[0], ends[1]};
}

void close_end(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// In the child: makes fd what the stream asks for; `ends` is its pipe.
void set_up(int fd, Stream stream, const Ends& ends) {
  switch (stream) {
    case Stream::captured:
    case Stream::broken_pipe:
      dup2(ends.write, fd);
      break;
    case Stream::closed:
      close(fd);
      break;
    case Stream::full_device: {
      const int device = open("/dev/full", O_WRONLY | O_CLOEXEC);
      dup2(device, fd);
      break;
    }
  }
}

std::vector<std::string> environment_of(const StreamRun& run) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  for (const char* name : forwarded) {
    const char* value = std::getenv(name);
    // A value given by the run replaces the inherited one, so the name does not appear twice.
    if (value != nullptr && run.env.count(name) == 0) {
      env.push_back(std::string(name) + "=" + value);
    }
  }
  for (const auto& [name, value] : run.env) {
    env.push_back(name + "=" + value);
  }
  return env;
}

// The pointers refer into the strings themselves, so `words` must stay alive and unchanged until
// execve; the final null ends the list.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> result;
  for (std::string& word : words) {
    result.push_back(word.data());
  }
  result.push_back(nullptr);
  return result;
}

using Clock = std::chrono::steady_clock;

// Reads both captured pipes until they close or the time is up.
void collect(Ends& out, Ends& err, StreamOutcome& outcome, Clock::time_point deadline) {
  while (out.read >= 0 || err.read >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd polled[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    // An interrupted poll returns -1 with revents still 0, so nothing is read and the loop tries
    // again with the time left.
    if (left <= 0 || poll(polled, 2, static_cast<int>(left)) == 0) {
      break;
    }
    int* fds[2] = {&out.read, &err.read};
    std::string* sinks[2] = {&outcome.output, &outcome.errors};
    for (int i = 0; i < 2; ++i) {
      // Any event counts, since a closed and drained pipe reports POLLHUP without POLLIN; the read
      // then returns 0 and the end is closed.
      if (*fds[i] >= 0 && polled[i].revents != 0) {
        char buffer[4096];
        const ssize_t got = read(*fds[i], buffer, sizeof buffer);
        if (got > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          close_end(*fds[i]);
        }
      }
    }
  }
}

// The wait status; the program is killed at the deadline.
int wait_for(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so the status reports SIGKILL as the ending
      // signal.
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  return status;
}

}  // namespace

StreamOutcome run_with_streams(const StreamRun& run) {
  signal(SIGPIPE, SIG_IGN);
  Ends in = make_pipe();
  Ends out = make_pipe();
  Ends err = make_pipe();
  if (run.output == Stream::broken_pipe) {
    close_end(out.read);
  }
  if (run.errors == Stream::broken_pipe) {
    close_end(err.read);
  }
  std::vector<std::string> argv_text = {VELM_BINARY};
  argv_text.insert(argv_text.end(), run.arguments.begin(), run.arguments.end());
  std::vector<std::string> env_text = environment_of(run);
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env_text);

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // An ignored signal stays ignored across execve, so the default is put back for the program.
    signal(SIGPIPE, SIG_DFL);
    dup2(in.read, STDIN_FILENO);
    set_up(STDOUT_FILENO, run.output, out);
    set_up(STDERR_FILENO, run.errors, err);
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close_end(in.read);
  // While the parent held a write end, collect would see no end of file and would run until the
  // deadline.
  close_end(out.write);
  close_end(err.write);
  // Small enough for the pipe's buffer: written at once.
  if (!run.input.empty() && write(in.write, run.input.data(), run.input.size()) !=
                                static_cast<ssize_t>(run.input.size())) {
    throw std::runtime_error("input not written");
  }
  close_end(in.write);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  StreamOutcome outcome;
  collect(out, err, outcome, deadline);
  close_end(out.read);
  close_end(err.read);
  const int status = wait_for(pid, deadline);
  if (WIFEXITED(status)) {
    outcome.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace velm::e2e
