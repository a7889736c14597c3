// Standard output and error that are closed or cannot be written: the copy
// log holds only its records, and a failing standard output ends the run
// with a message on standard error and exit code 1. And a test binary
// started without descriptors 0, 1 or 2 still gives the program its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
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

// Closes some of this process's own descriptors 0, 1 and 2 while it lives,
// as when the test binary is started with them closed.
class ClosedHere {
 public:
  explicit ClosedHere(const std::vector<int>& descriptors) {
    for (const int fd : descriptors) {
      saved_.emplace_back(fd, fcntl(fd, F_DUPFD_CLOEXEC, 10));
      close(fd);
    }
  }
  ~ClosedHere() {
    for (const auto& [fd, copy] : saved_) {
      if (copy >= 0) {
        dup2(copy, fd);
        close(copy);
      }
    }
  }
  ClosedHere(const ClosedHere&) = delete;
  ClosedHere& operator=(const ClosedHere&) = delete;

 private:
  std::vector<std::pair<int, int>> saved_;  // descriptor, its copy (-1: it was closed)
};

// The pipes of the run may then take the numbers 0, 1 and 2 themselves; the
// program must still get its keys and have its streams read.
TEST_F(StandardStreams, ProgramGetsItsStreamsWhenTheTestStartedWithoutThem) {
  struct Case {
    const char* name = "";
    std::vector<int> closed;
  };
  const std::vector<Case> cases = {
      {.name = "standard input closed", .closed = {0}},
      {.name = "standard output closed", .closed = {1}},
      {.name = "standard input and error closed", .closed = {0, 2}},
      {.name = "all three closed", .closed = {0, 1, 2}},
  };
  ProcessResult reference = run_velm(run_of(Stream::captured, Stream::captured));
  ASSERT_EQ(reference.exit_code, 0) << reference.output << reference.errors;
  mask_unused_figures(reference.output);  // the free space of a shared file system
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(disk);
    std::filesystem::create_directory(disk);
    ProcessResult outcome;
    {
      const ClosedHere closed(c.closed);
      outcome = run_velm(run_of(Stream::captured, Stream::captured));
    }
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.exit_code, 0);
    mask_unused_figures(outcome.output);
    EXPECT_EQ(outcome.output, reference.output);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(read_file(disk + "/A.TXT"), "a file");
  }
}

}  // namespace
}  // namespace velm::e2e
