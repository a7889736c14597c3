// Runs the built velm program as a child process, for the end-to-end tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velm::e2e {

struct ProcessResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if any
  bool timed_out = false;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// How standard output or standard error is given to the program.
enum class Stream {
  captured,     // a pipe the test reads
  closed,       // the descriptor is not open
  full_device,  // /dev/full: every write fails with ENOSPC
  broken_pipe,  // a pipe whose read end is closed: every write fails with EPIPE
  terminal,     // a pseudo-terminal in raw mode (bytes as written) whose other side the test reads
};

struct ProcessOptions {
  std::vector<std::string> arguments;  // after the program name
  std::map<std::string, std::string>
      env;                // the whole environment besides PATH and the sanitizer options
  std::string input;      // standard input, then end of input
  std::string directory;  // working directory; "" = the current one
  int timeout_seconds = 30;
  std::uint64_t file_size_limit = 0;  // when not 0, the program's RLIMIT_FSIZE in bytes
  int terminal = -1;  // when 0 or more, standard input is this terminal (input is then not used)
  // A program (full path) and its words that start velm, as in `strace -f velm ...`.
  std::vector<std::string> wrapper;
  // When 0 or more, the child takes this user and group, with no others, before it starts.
  int user = -1;
  int group = -1;
  Stream output = Stream::captured;  // what is not captured comes back as ""
  Stream errors = Stream::captured;
  unsigned short terminal_columns = 0;  // the width of a Stream::terminal; 0: it does not say
};

ProcessResult run_velm(const ProcessOptions& options);

// A program that the test drives step by step: its standard input stays open
// until finish_velm (or is a terminal the test holds).
struct RunningVelm {
  pid_t pid = -1;
  int input = -1;   // write end of standard input, -1 once closed
  int output = -1;  // -1 when not captured or once closed
  int errors = -1;
  std::chrono::steady_clock::time_point deadline;
  ProcessResult result;  // output and errors read so far
};

RunningVelm start_velm(const ProcessOptions& options);
// Reads until the output holds text `times` times, the program closes its
// output, or the deadline passes. True when the text is there.
bool wait_for_output(RunningVelm& velm, std::string_view text, std::size_t times = 1);
void send_input(RunningVelm& velm, std::string_view bytes);
// Closes standard input, reads the rest and waits for the program to end;
// it is killed at the deadline.
ProcessResult finish_velm(RunningVelm& velm);

// Occurrences of text in output.
std::size_t occurrences(std::string_view output, std::string_view text);

void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);
bool exists(const std::string& path);

}  // namespace velm::e2e
