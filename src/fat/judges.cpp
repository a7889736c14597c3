/*
 * Runs the dosfstools and mtools programs on disk images so that tests can compare their view with
 * what was written. Everything goes through run_tool, which finds the program, starts it with
 * pipes and a controlled environment, lets exchange move the data, then collects the exit code.
 * The small wrappers each run one tool on an image file. holds_exactly chains them from the
 * general to the particular: file system check, boot sector report, root listing, then the
 * contents of each file.
 */
#include "fat/judges.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "scratch_directory.h"

extern char** environ;

namespace velm::fat::testing {
namespace {

// A judged test needs each of these; JudgedTest::SetUp skips the test at the first one it cannot
// find.
constexpr const char* judge_tools[] = {"fsck.fat", "mdir", "mcopy", "minfo", "mformat"};

// Sends input to the child and reads its output and errors until both close.
void exchange(int to_child, int from_child, int errors_from_child,
              std::span<const std::uint8_t> input, ToolRun& run) {
  // Counts the input bytes already written, so that a partial write is continued from the right
  // place on a later pass.
  std::size_t sent = 0;
  // With nothing to send, the pipe is closed at once so that a child reading its standard input
  // sees the end of it.
  if (input.empty()) {
    close(to_child);
    to_child = -1;
  }
  std::array<char, 65536> buffer;
  // A descriptor set to -1 means that stream is finished. The loop ends when both outputs are,
  // even if input is left over.
  while (from_child >= 0 || errors_from_child >= 0) {
    // poll ignores entries with a negative descriptor and gives them no events, so finished
    // streams can stay in the array and the indexes stay fixed.
    std::array<pollfd, 3> fds = {pollfd{from_child, POLLIN, 0},
                                 pollfd{errors_from_child, POLLIN, 0},
                                 pollfd{to_child, POLLOUT, 0}};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Tests for any event, not just POLLIN: when the child closes its end, poll may report only
      // a hangup, and the read that then returns 0 is what ends the stream.
      if (fds[i].fd >= 0 && fds[i].revents != 0) {
        const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
        if (got <= 0) {
          close(fds[i].fd);
          (i == 0 ? from_child : errors_from_child) = -1;
        } else {
          (i == 0 ? run.output : run.errors).append(buffer.data(), static_cast<std::size_t>(got));
        }
      }
    }
    if (to_child >= 0 && fds[2].revents != 0) {
      const ssize_t put = write(to_child, input.data() + sent, input.size() - sent);
      if (put > 0) {
        sent += static_cast<std::size_t>(put);
      }
      // Closing after the last byte tells the child that the input is complete. A failed write
      // also ends the sending, but the outputs are still read to their end.
      if (put <= 0 || sent == input.size()) {
        close(to_child);
        to_child = -1;
      }
    }
  }
  // Reached with an open pipe when the child closed its outputs before taking all the input.
  if (to_child >= 0) {
    close(to_child);
  }
}

}  // namespace

// Returns the first executable match in PATH order, or an empty string. The sbin directories are
// added at the end because fsck.fat is often installed there, outside an ordinary user's PATH.
std::string find_tool(const std::string& name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  path += ":/usr/sbin:/sbin";
  std::istringstream directories(path);
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    // Empty parts are skipped; one arises at the front when PATH is unset, since the text then
    // starts with a colon.
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

// When the tool is missing, cannot be started or is ended by a signal, exit_code keeps the value a
// new ToolRun has. Only a normal exit sets it.
ToolRun run_tool(const std::string& name, const std::vector<std::string>& arguments,
                 std::span<const std::uint8_t> input) {
  ToolRun run;
  const std::string program = find_tool(name);
  if (program.empty()) {
    run.errors = name + " is not installed";
    return run;
  }
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // argv holds pointers into words, so words must be complete before this loop and unchanged until
  // the spawn. The same goes for envp and variables below.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // The fixed locale keeps the tools' output the same on every machine. The home directory that
  // does not exist and the dropped MTOOLS variables keep a user's mtools settings out of the run.
  std::vector<std::string> variables = {"LC_ALL=C.UTF-8", "HOME=/nonexistent"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    // Inherited values of the two variables set above are dropped here too, so neither name
    // appears twice.
    if (!text.starts_with("LC_") && !text.starts_with("LANG") && !text.starts_with("HOME=") &&
        !text.starts_with("MTOOLS")) {
      variables.emplace_back(text);
    }
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from inheriting the original pipe ends. With a copy of in[1], it
  // would never see the end of its own input. The dup2 actions below make descriptors 0, 1 and 2
  // without that flag.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up the child's ends before exchange: while it held out[1] or err[1]
  // itself, the reads would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return run;
  }
  // Must come before waitpid, since a child blocked on a full output pipe would never exit.
  exchange(in[1], out[0], err[0], input, run);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  }
  return run;
}

void save_image(const std::string& path, std::span<const std::uint8_t> image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
}

// A file that cannot be opened gives an empty vector, not an error. The stream buffer iterators
// take the bytes as they are, without skipping white space.
std::vector<std::uint8_t> load_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The -n option makes fsck.fat check without changing the image.
ToolRun check_image(const std::string& path) { return run_tool("fsck.fat", {"-n", path}); }

// A line "::/FILE.TXT" gives "FILE.TXT"; lines without the prefix are dropped. The exit code is
// not looked at, so a failed listing shows up as missing names.
std::vector<std::string> root_names(const std::string& path) {
  const std::string prefix = "::/";
  std::istringstream listing(run_tool("mdir", {"-b", "-i", path, "::"}).output);
  std::vector<std::string> names;
  for (std::string line; std::getline(listing, line);) {
    if (line.starts_with(prefix)) {
      names.push_back(line.substr(prefix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> copy_out(const std::string& path, const std::string& name) {
  // mtools reads brackets as a pattern unless escaped.
  std::string pattern;
  for (const char c : name) {
    // The name a[1].txt becomes a\[1\].txt.
    if (c == '[' || c == ']') {
      pattern += '\\';
    }
    pattern += c;
  }
  // The final "-" sends the file to standard output, so its contents arrive in run.output.
  ToolRun run = run_tool("mcopy", {"-n", "-i", path, "::" + pattern, "-"});
  if (run.exit_code != 0) {
    return std::nullopt;
  }
  return std::move(run.output);
}

::testing::AssertionResult holds_exactly(std::span<const std::uint8_t> image,
                                         const std::map<std::string, std::string>& files) {
  ScratchDirectory scratch;
  const std::string path = scratch / "disk.img";
  save_image(path, image);
  const ToolRun fsck = check_image(path);
  if (fsck.exit_code != 0) {
    return ::testing::AssertionFailure() << "fsck.fat -n: " << fsck.output << fsck.errors;
  }
  const ToolRun info = run_tool("minfo", {"-i", path, "::"});
  if (info.exit_code != 0) {
    return ::testing::AssertionFailure() << "minfo: " << info.errors;
  }
  std::vector<std::string> expected;
  for (const auto& [name, contents] : files) {
    expected.push_back(name);
  }
  // Both lists are sorted the same way, so the comparison does not depend on the order of the
  // directory entries.
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> listed = root_names(path);
  if (listed != expected) {
    std::string shown;
    for (const std::string& name : listed) {
      shown += " [" + name + "]";
    }
    return ::testing::AssertionFailure() << "mdir lists" << shown;
  }
  for (const auto& [name, contents] : files) {
    const std::optional<std::string> copied = copy_out(path, name);
    if (!copied) {
      return ::testing::AssertionFailure() << "mcopy cannot copy " << name;
    }
    // Compares contents byte for byte; the size in the message may equal the expected one when
    // only the bytes differ.
    if (*copied != contents) {
      return ::testing::AssertionFailure()
             << "mcopy gives " << copied->size() << " other bytes for " << name;
    }
  }
  return ::testing::AssertionSuccess();
}

void JudgedTest::SetUp() {
  for (const char* tool : judge_tools) {
    if (find_tool(tool).empty()) {
      // A skip in SetUp also keeps the test body from running.
      GTEST_SKIP() << tool << " is not installed (dosfstools, mtools)";
    }
  }
}

}  // namespace velm::fat::testing
