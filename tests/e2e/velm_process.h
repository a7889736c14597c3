// Runs the built velm program as a child process, for the end-to-end tests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velm::e2e {

struct ProcessResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if any
  bool timed_out = false;
  std::string output;  // standard output
  std::string errors;  // standard error
};

struct ProcessOptions {
  std::vector<std::string> arguments;         // after the program name
  std::map<std::string, std::string> env;     // the whole environment besides PATH
  std::string input;                          // standard input, then end of input
  std::string directory;                      // working directory; "" = the current one
  int timeout_seconds = 30;
};

ProcessResult run_velm(const ProcessOptions& options);

// A scratch directory removed with everything in it at the end of its scope.
struct ScratchDirectory {
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  std::string path;
};

void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);
bool exists(const std::string& path);

}  // namespace velm::e2e
