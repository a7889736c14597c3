#include "support/judges.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>

#include "support/scratch_directory.h"

// POSIX leaves it to the program to declare this variable; run_tool builds the child's environment
// from it.
extern char** environ;

namespace velm::fat::testing {
namespace {

constexpr const char* judge_tools[] = {"fsck.fat", "mdir", "mcopy", "minfo", "mformat"};

// Reads the child's output and errors until both close, and closes them.
void collect(int from_child, int errors_from_child, ToolRun& run) {
  // The table points at the parameters themselves, so setting an entry to -1 also updates the loop
  // condition and the next poll set.
  int* const fds[2] = {&from_child, &errors_from_child};
  std::string* const sinks[2] = {&run.output, &run.errors};
  std::array<char, 65536> buffer;
  // Both pipes are served together. Reading one to its end first could deadlock: a child blocked
  // on a full error pipe would never close its output.
  while (from_child >= 0 || errors_from_child >= 0) {
    // poll ignores negative descriptors and reports no events for them, so a stream that has
    // already ended can stay in the array.
    std::array<pollfd, 2> polled = {pollfd{from_child, POLLIN, 0},
                                    pollfd{errors_from_child, POLLIN, 0}};
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report POLLHUP alone, and
      // only the read returning 0 shows its end.
      if (*fds[i] < 0 || polled[i].revents == 0) {
        continue;
      }
      const ssize_t got = read(*fds[i], buffer.data(), buffer.size());
      if (got > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of file and real errors both finish this stream; an interrupted read leaves it open
        // for the next round.
        close(*fds[i]);
        *fds[i] = -1;
      }
    }
  }
  // Descriptors are still open here only when poll failed and broke out of the loop.
  for (const int* fd : fds) {
    if (*fd >= 0) {
      close(*fd);
    }
  }
}

}  // namespace

std::string find_tool(const std::string& name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  // The sbin directories come last, so a program found through PATH wins. They are added because
  // an ordinary user's PATH often lacks them.
  path += ":/usr/sbin:/sbin";
  std::istringstream directories(path);
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    // Empty entries are skipped. With PATH unset the list is ":/usr/sbin:/sbin", whose first entry
    // is empty and would otherwise give "/name".
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

// Each early return leaves exit_code at its initial -1, so callers that test for 0 treat a program
// that never started as a failure.
ToolRun run_tool(const std::string& name, const std::vector<std::string>& arguments) {
  ToolRun run;
  const std::string program = find_tool(name);
  if (program.empty()) {
    run.errors = name + " is not installed";
    return run;
  }
  // The argv pointers refer to the strings in this vector, so it must be complete before they are
  // taken and stay unchanged until the spawn.
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // Fixed locale and home, so that messages and name encoding don't depend on who runs the tests
  // and no personal mtools settings are read from the home directory.
  std::vector<std::string> variables = {"LC_ALL=C.UTF-8", "HOME=/nonexistent"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    // The inherited values must be dropped, not just preceded by ours, or the child would see two
    // entries for one name. The prefix LANG also covers LANGUAGE.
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

  int out[2], err[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes on 1
  // and 2 don't inherit the flag.
  if (pipe2(out, O_CLOEXEC) != 0) {
    return run;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must go before collect runs: while they are open the pipes never reach
  // end of file and collect would wait forever.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    return run;
  }
  // Output is drained before waiting, since a child with more to print than a pipe holds can't
  // exit until someone reads it.
  collect(out[0], err[0], run);
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A child ended by a signal has no exit code, so -1 stays.
  if (waited == pid && WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  }
  return run;
}

void save_image(const std::string& path, std::span<const std::uint8_t> image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> load_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

ToolRun check_image(const std::string& path) { return run_tool("fsck.fat", {"-n", path}); }

std::vector<std::string> fsck_reports(const ToolRun& fsck) {
  static const std::regex frame(R"(fsck\.fat \S+ \(.*\)|.*: \d+ files, \d+/\d+ clusters|)");
  std::vector<std::string> lines;
  std::istringstream in(fsck.output + fsck.errors);
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_match(line, frame)) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> root_names(const std::string& path) {
  const std::string prefix = "::/";
  std::istringstream listing(run_tool("mdir", {"-b", "-i", path, "::"}).output);
  std::vector<std::string> names;
  for (std::string line; std::getline(listing, line);) {
    if (line.starts_with(prefix)) {
      // "::/README.TXT" becomes "README.TXT"; lines without the prefix are not entries and are
      // dropped.
      names.push_back(line.substr(prefix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> copy_out(const std::string& path, const std::string& name) {
  // mtools reads brackets as a pattern unless escaped.
  std::string pattern;
  // For example "a[1].txt" becomes "a\[1\].txt". The other wildcards, * and ?, can't occur in a
  // FAT name.
  for (const char c : name) {
    if (c == '[' || c == ']') {
      pattern += '\\';
    }
    pattern += c;
  }
  // The target "-" sends the file to standard output, so its contents arrive in run.output.
  ToolRun run = run_tool("mcopy", {"-n", "-i", path, "::" + pattern, "-"});
  if (run.exit_code != 0) {
    return std::nullopt;
  }
  // A member of a local isn't moved implicitly; without std::move the whole file would be copied.
  return std::move(run.output);
}

std::map<std::string, std::string> minfo_fields(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(run_tool("minfo", {"-i", path, "::"}).output);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(": ");
    const auto equals = line.find('=');
    // A line counts only if it has exactly one of the two separators: "sectors per track: 18" is
    // split after the colon and its space, and lines with both or neither are skipped.
    if (colon != std::string::npos && equals == std::string::npos) {
      fields[line.substr(0, colon)] = line.substr(colon + 2);
    } else if (equals != std::string::npos && colon == std::string::npos) {
      std::string value = line.substr(equals + 1);
      // Only the quotes go, padding inside them stays. The length check keeps a lone quote from
      // being taken for a pair.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      fields[line.substr(0, equals)] = value;
    }
  }
  return fields;
}

::testing::AssertionResult holds_exactly(std::span<const std::uint8_t> image,
                                         const std::map<std::string, std::string>& files) {
  ScratchDirectory scratch;
  const std::string path = scratch / "disk.img";
  save_image(path, image);
  return holds_exactly(path, files);
}

::testing::AssertionResult holds_exactly(const std::string& path,
                                         const std::map<std::string, std::string>& files) {
  const ToolRun fsck = check_image(path);
  if (fsck.exit_code != 0 || !fsck_reports(fsck).empty()) {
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
    if (*copied != contents) {
      return ::testing::AssertionFailure()
             << "mcopy gives " << copied->size() << " other bytes for " << name;
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> tree_names(const std::string& path) {
  const std::string prefix = "::/";
  std::istringstream listing(run_tool("mdir", {"-/", "-b", "-i", path, "::"}).output);
  std::vector<std::string> names;
  for (std::string line; std::getline(listing, line);) {
    if (line.starts_with(prefix)) {
      names.push_back(line.substr(prefix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

::testing::AssertionResult holds_tree(std::span<const std::uint8_t> image, const Tree& tree) {
  ScratchDirectory scratch;
  const std::string path = scratch / "disk.img";
  save_image(path, image);
  const ToolRun fsck = check_image(path);
  if (fsck.exit_code != 0 || !fsck_reports(fsck).empty()) {
    return ::testing::AssertionFailure() << "fsck.fat -n: " << fsck.output << fsck.errors;
  }
  std::set<std::string> folders = tree.folders;
  for (const auto& [file, contents] : tree.files) {
    for (std::size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
      folders.insert(file.substr(0, slash));
    }
  }
  std::vector<std::string> expected;
  for (const std::string& folder : folders) {
    expected.push_back(folder + "/");
  }
  for (const auto& [file, contents] : tree.files) {
    expected.push_back(file);
  }
  std::sort(expected.begin(), expected.end());
  if (const std::vector<std::string> listed = tree_names(path); listed != expected) {
    std::string shown;
    for (const std::string& name : listed) {
      shown += " [" + name + "]";
    }
    return ::testing::AssertionFailure() << "mdir -/ lists" << shown;
  }
  const std::string out = scratch / "out";
  std::filesystem::create_directory(out);
  if (const ToolRun copy = run_tool("mcopy", {"-s", "-n", "-i", path, "::*", out});
      copy.exit_code != 0 && !(tree.files.empty() && folders.empty())) {
    return ::testing::AssertionFailure() << "mcopy -s: " << copy.errors;
  }
  std::set<std::string> copied_folders;
  std::map<std::string, std::string> copied_files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(out)) {
    const std::string relative = std::filesystem::relative(item.path(), out).generic_string();
    if (item.is_directory()) {
      copied_folders.insert(relative);
    } else {
      copied_files[relative] = file_text(item.path().string());
    }
  }
  if (copied_folders != folders) {
    return ::testing::AssertionFailure()
           << "mcopy -s gives " << copied_folders.size() << " folders, not " << folders.size();
  }
  for (const auto& [file, contents] : tree.files) {
    const auto copied = copied_files.find(file);
    if (copied == copied_files.end()) {
      return ::testing::AssertionFailure() << "mcopy -s gives no " << file;
    }
    if (copied->second != contents) {
      return ::testing::AssertionFailure()
             << "mcopy -s gives " << copied->second.size() << " other bytes for " << file;
    }
  }
  if (copied_files.size() != tree.files.size()) {
    return ::testing::AssertionFailure() << "mcopy -s gives " << copied_files.size() << " files";
  }
  return ::testing::AssertionSuccess();
}

void JudgedTest::SetUp() {
  // GTEST_SKIP returns from SetUp at the first missing tool, and the test body then doesn't run.
  for (const char* tool : judge_tools) {
    if (find_tool(tool).empty()) {
      GTEST_SKIP() << tool << " is not installed (dosfstools, mtools)";
    }
  }
}

}  // namespace velm::fat::testing
