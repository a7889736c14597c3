// velm under strace, which counts the program's calls and signals, kills or
// holds it at one of them: the moments a test needs, with no hook in the
// program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/image_run.h"
#include "e2e/velm_process.h"

namespace velm::e2e {

// strace's path when it is installed and may trace here; "" (and why not) otherwise.
std::string usable_strace(std::string& why_not);

// `o` runs under strace, tracing `calls` ("pwrite64", "fsync,rename") into the file `trace`
// ("/dev/null" for none); `inject`, when given, is strace's -e inject= value, the call and
// what to do at it ("pwrite64:signal=KILL:when=3"); `on_path`, when given, keeps to the calls
// on that file (strace -P). LeakSanitizer's check is off: it stops the threads with ptrace at
// the end, which it cannot under strace.
void trace_calls(ProcessOptions& o, const std::string& strace, const std::string& calls,
                 const std::string& trace, const std::string& inject = "",
                 const std::string& on_path = "");

// How many calls of `call` a trace strace wrote holds.
std::size_t calls_in(const std::string& trace, const std::string& call);

// The number (from 1) of the first call of `call` whose arguments match `arguments` (a
// regular expression); 0 when none does.
std::size_t first_call(const std::string& trace, const std::string& call,
                       const std::string& arguments);

// The run ended by `signal` at strace's injection, in time: strace, traced program ended,
// ends by the same signal or exits with 128 and its number.
::testing::AssertionResult ended_by(const ProcessResult& run, int signal);

// An ImageRun that skips when strace cannot trace here.
class TracedImageRun : public ImageRun {
 protected:
  void SetUp() override;

  std::string strace;
};

}  // namespace velm::e2e
