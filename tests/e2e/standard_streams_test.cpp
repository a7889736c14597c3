// Standard output and error that are closed or cannot be written: the copy
// log holds only its records, and a failing standard output ends the run
// with a message on standard error and exit code 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

class StandardStreams : public DriveA {
 protected:
  void SetUp() override {
    DriveA::SetUp();
    write_file(source + "/A.TXT", "a file");
  }
  ProcessOptions run_of(Stream output, Stream errors) const {
    ProcessOptions o = options({"-log:copy.log", "src/A.TXT", "a:"}, "k");
    o.output = output;
    o.errors = errors;
    return o;
  }
};

std::string output_failed(int error) {
  return std::string("velm: standard output: ") + std::strerror(error) + "\n";
}

TEST_F(StandardStreams, LogAndExitCodeWhateverTheStreams) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  struct Case {
    const char* name = "";
    Stream output = Stream::captured;
    Stream errors = Stream::captured;
    int exit_code = 0;
    std::string errors_text = "";  // when captured
  };
  const std::vector<Case> cases = {
      // The log must not take descriptor 1 and receive the console text.
      {.name = "standard output closed", .output = Stream::closed},
      // Nor descriptor 2 and receive the message.
      {.name = "standard error closed, standard output full",
       .output = Stream::full_device,
       .errors = Stream::closed,
       .exit_code = 1},
      {.name = "standard output full",
       .output = Stream::full_device,
       .exit_code = 1,
       .errors_text = output_failed(ENOSPC)},
      {.name = "standard output a pipe nobody reads",
       .output = Stream::broken_pipe,
       .exit_code = 1,
       .errors_text = output_failed(EPIPE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(disk);
    std::filesystem::create_directory(disk);
    const ProcessResult outcome = run_velm(run_of(c.output, c.errors));
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.errors, c.errors_text);
    EXPECT_EQ(read_file(scratch.path() + "/copy.log"), "\nDisk number 1\nA.TXT\n");
    EXPECT_EQ(read_file(disk + "/A.TXT"), "a file");
  }
}

}  // namespace
}  // namespace velm::e2e
