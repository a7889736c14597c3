// Runs the built program with its standard output and error set up as a
// test needs them: captured, closed, a device or a pipe nobody reads.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velm::e2e {

enum class Stream {
  captured,     // a pipe the test reads
  closed,       // the descriptor is not open
  full_device,  // /dev/full: every write fails with ENOSPC
  broken_pipe,  // a pipe whose read end is closed: every write fails with EPIPE
};

struct StreamRun {
  std::vector<std::string> arguments;      // after the program name
  std::map<std::string, std::string> env;  // besides PATH and the sanitizer options
  std::string directory;                   // working directory
  std::string input;                       // standard input, then its end
  Stream output = Stream::captured;
  Stream errors = Stream::captured;
};

struct StreamOutcome {
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if any
  std::string output;  // what was captured
  std::string errors;
};

// Standard input holds run.input; the program is killed after 30 seconds.
StreamOutcome run_with_streams(const StreamRun& run);

}  // namespace velm::e2e
