/*
 * Prepares the program's runs on numbered floppy images and reads back what they leave. A test
 * writes its sources with source_file and gives the returned words to options or run. Afterwards
 * disks_in_log turns the copy log into a placement, and image_holds_exactly compares an image with
 * the files that placement calls for. These steps share one scratch directory per test, which is
 * why words and mappings are relative to it.
 */
#include "e2e/image_run.h"
#include <cstdio>

#include "e2e/run_output.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace velm::e2e {

using fat::testing::run_tool;
using fat::testing::ToolRun;

std::string memory_parent() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : ""; }

// An empty line arms header_next, and the next line with text must then be the heading with the
// next number. "\nDisk number 1\nA\n\nDisk number 2\nB\n" gives {{A}, {B}}; an empty log gives no
// disks and no failure. On a wrong heading the disks read so far are returned and the test runs
// on, so check the size before indexing.
std::vector<std::vector<std::string>> disks_in_log(const std::string& log) {
  std::vector<std::vector<std::string>> disks;
  std::istringstream lines(log);
  std::string line;
  bool header_next = true;  // every disk starts with an empty line
  while (std::getline(lines, line)) {
    if (line.empty()) {
      header_next = true;
      continue;
    }
    if (header_next) {
      header_next = false;
      const std::string expected = "Disk number " + std::to_string(disks.size() + 1);
      if (line != expected) {
        ADD_FAILURE() << "the log has [" << line << "] where [" << expected << "] belongs";
        return disks;
      }
      disks.emplace_back();
      continue;
    }
    // header_next starts true, so a heading has added a disk before this line is reached.
    disks.back().push_back(line);
  }
  return disks;
}

::testing::AssertionResult image_holds_exactly(const std::string& image, const Files& files) {
  const ::testing::AssertionResult held = fat::testing::holds_exactly(image, files);
  if (!held) {
    return ::testing::AssertionFailure() << image << ": " << held.message();
  }
  return held;
}

::testing::AssertionResult make_image_with_mtools(
    const std::string& image, unsigned kb,
    const std::vector<std::pair<std::string, std::string>>& files) {
  const ToolRun formatted =
      run_tool("mformat", {"-f", std::to_string(kb), "-C", "-i", image, "::"});
  if (formatted.exit_code != 0) {
    return ::testing::AssertionFailure() << "mformat: " << formatted.errors;
  }
  // mcopy names the copy after the host file, so each file is staged under its final name.
  ScratchDirectory staging;
  for (const auto& [name, contents] : files) {
    const std::string file = staging.write(name, contents);
    const ToolRun copied = run_tool("mcopy", {"-i", image, file, "::"});
    if (copied.exit_code != 0) {
      return ::testing::AssertionFailure() << "mcopy " << name << ": " << copied.errors;
    }
  }
  return ::testing::AssertionSuccess();
}

// The pattern must have exactly one int conversion, hence the cast; a result past 255 characters
// is cut.
std::string numbered(const char* pattern, std::size_t number) {
  char name[256];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(number));
  return name;
}

ProcessOptions ImageRun::options(std::vector<std::string> arguments, const std::string& mapping,
                                 std::string input) const {
  std::filesystem::create_directories(source);
  return options_in(scratch, std::move(arguments), mapping, std::move(input));
}

ProcessResult ImageRun::run(std::vector<std::string> arguments, const std::string& mapping) const {
  ProcessOptions given = options(std::move(arguments), mapping);
  given.timeout_seconds = 120;
  return run_velm(given);
}

// Stops at the first gap: with d1 and d3 only d1 is found. A pattern without a number field would
// loop forever on an existing file.
std::vector<std::string> ImageRun::images(const std::string& pattern) const {
  std::vector<std::string> found;
  for (std::size_t disk = 1; std::filesystem::exists(path(numbered(pattern.c_str(), disk)));
       ++disk) {
    found.push_back(path(numbered(pattern.c_str(), disk)));
  }
  return found;
}

std::string ImageRun::source_file(const std::string& name, const std::string& contents) const {
  std::filesystem::create_directories(source);
  scratch.write("src/" + name, contents);
  return "src/" + name;
}

}  // namespace velm::e2e
