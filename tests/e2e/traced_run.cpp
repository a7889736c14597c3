#include "e2e/traced_run.h"

#include <cstdlib>
#include <regex>
#include <sstream>

#include "support/judges.h"

namespace velm::e2e {

std::string usable_strace(std::string& why_not) {
  const std::string strace = fat::testing::find_tool("strace");
  if (strace.empty()) {
    why_not = "strace is not installed";
    return "";
  }
  const fat::testing::ToolRun traced = fat::testing::run_tool(
      "strace", {"-f", "-qq", "-o", "/dev/null", "-e", "trace=none", "true"});
  if (traced.exit_code != 0) {
    why_not = "strace cannot trace here (ptrace): " + traced.errors;
    return "";
  }
  return strace;
}

void trace_calls(ProcessOptions& o, const std::string& strace, const std::string& calls,
                 const std::string& trace, const std::string& inject, const std::string& on_path) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  o.env["ASAN_OPTIONS"] = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
  o.wrapper = {strace, "-f", "-qq", "-o", trace, "-e", "trace=" + calls};
  if (!inject.empty()) {
    o.wrapper.insert(o.wrapper.end(), {"-e", "inject=" + inject});
  }
  if (!on_path.empty()) {
    o.wrapper.insert(o.wrapper.end(), {"-P", on_path});
  }
}

std::size_t first_call(const std::string& trace, const std::string& call,
                       const std::string& arguments) {
  // strace -f starts each line with the process id.
  const std::regex any("(?:\\d+ +)?" + call + "\\(.*");
  const std::regex matching("(?:\\d+ +)?" + call + "\\(" + arguments + "\\) = .*");
  std::istringstream lines(trace);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, any)) {
      ++count;
      if (std::regex_match(line, matching)) {
        return count;
      }
    }
  }
  return 0;
}

std::size_t calls_in(const std::string& trace, const std::string& call) {
  const std::regex any("(?:\\d+ +)?" + call + "\\(.*");
  std::istringstream lines(trace);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    count += std::regex_match(line, any) ? 1 : 0;
  }
  return count;
}

::testing::AssertionResult ended_by(const ProcessResult& run, int signal) {
  if (!run.timed_out && (run.signal == signal || run.exit_code == 128 + signal)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << (run.timed_out ? "timed out, " : "") << "exit " << run.exit_code << " signal "
         << run.signal << " (not " << signal << ")\n"
         << run.output << run.errors;
}

void TracedImageRun::SetUp() {
  ImageRun::SetUp();
  if (IsSkipped()) {
    return;
  }
  std::string why_not;
  strace = usable_strace(why_not);
  if (strace.empty()) {
    GTEST_SKIP() << why_not;
  }
}

}  // namespace velm::e2e
