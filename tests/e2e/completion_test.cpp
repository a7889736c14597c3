// The bash completion script, loaded into bash: an interactive bash on a
// pseudo-terminal completes what is typed before a tab, and the function
// itself offers every option the built program's help names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/velm_process.h"
#include "support/judges.h"
#include "support/scratch_directory.h"

namespace velm::e2e {
namespace {

const std::string prompt = "velm-completion$ ";

// What a shell word holds, quoted for it.
std::string quoted(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return word + "'";
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch / "src");
    std::filesystem::create_directories(scratch / "docs");
    scratch.write("src/a.txt", "a");
    scratch.write("list.txt", "src/a.txt\n");
    scratch.write("my file.txt", "m");
  }
  void TearDown() override {
    if (shell_ > 0) {
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
    if (terminal_ >= 0) {
      close(terminal_);
    }
  }

  // An interactive bash in the scratch directory, the script loaded.
  void start_shell() {
    shell_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    ASSERT_GE(shell_, 0);
    if (shell_ == 0) {
      alarm(30);  // never outlive a broken test
      if (chdir(scratch.path().c_str()) != 0) {
        _exit(2);
      }
      const std::string path = "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin");
      const std::string home = "HOME=" + scratch.path();
      const std::string ps1 = "PS1=" + prompt;
      const char* env[] = {path.c_str(), home.c_str(),        ps1.c_str(),
                           "TERM=dumb",  "INPUTRC=/dev/null", nullptr};
      execle("/bin/bash", "bash", "--norc", "--noprofile", "-i", nullptr, env);
      _exit(127);
    }
    ASSERT_TRUE(wait_for(prompt));
    type("bind 'set bell-style none'; source " + quoted(VELM_COMPLETION) + "; echo loaded\n");
    ASSERT_TRUE(wait_for("loaded\r\n" + prompt));
  }

  void type(const std::string& keys) {
    output_.clear();
    ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the terminal until its output ends with text or 5 s have passed.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!output_.ends_with(text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{terminal_, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        return false;
      }
      char buffer[4096];
      const ssize_t got = read(terminal_, buffer, sizeof buffer);
      if (got <= 0) {
        return false;
      }
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Types the words and a tab: the line bash shows then is expected; the
  // line is then thrown away.
  void expect_completion(const std::string& typed, const std::string& expected) {
    SCOPED_TRACE(typed);
    type(typed + "\t");
    EXPECT_TRUE(wait_for(expected)) << "the terminal shows: " << output_;
    type("\x15\n");  // Ctrl-U: the line goes, and a new prompt comes
    ASSERT_TRUE(wait_for(prompt));
  }

  ScratchDirectory scratch;
  pid_t shell_ = -1;
  int terminal_ = -1;
  std::string output_;
};

TEST_F(Completion, WhatIsTypedBeforeATab) {
  start_shell();
  struct Case {
    const char* typed;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"velm --for", "velm --format="},
      {"velm --format 7", "velm --format 720 "},
      {"velm --format=14", "velm --format=1440 "},
      {"velm -log:li", "velm -log:list.txt "},
      {"velm --files-from=li", "velm --files-from=list.txt "},
      {"velm --files-from li", "velm --files-from list.txt "},
      {"velm -r sr", "velm -r src/"},
      {"velm -r src/a", "velm -r src/a.txt "},
      {"velm -r docs", "velm -r docs/"},
      {"velm --qu", "velm --quiet "},
      {"velm --cont", "velm --continue "},
      {"velm --restore=do", "velm --restore=docs/"},
      {"velm --restore d", "velm --restore docs/"},
      {"velm --dry-run my", "velm --dry-run my\\ file.txt "},
      {"velm src/a.txt a", "velm src/a.txt a: "},
      {"velm src/a.txt B", "velm src/a.txt B: "},
  };
  for (const Case& c : cases) {
    expect_completion(c.typed, c.shown);
  }
}

// The option words of the program's help text: each line of its option
// list begins with two blanks and a dash, the words ("-r, --recursive",
// "--format=KB") end at the first run of two blanks.
std::vector<std::string> help_options() {
  ProcessOptions asking;
  asking.arguments = {"--help"};
  const ProcessResult help = run_velm(asking);
  EXPECT_EQ(help.exit_code, 0);
  std::vector<std::string> options;
  std::istringstream lines(help.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  -")) {
      continue;
    }
    std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
    for (std::string word; std::getline(words, word, ',');) {
      word.erase(0, word.find_first_not_of(' '));
      const std::size_t equals = word.find('=');
      options.push_back(equals == std::string::npos ? word : word.substr(0, equals + 1));
    }
  }
  return options;
}

// What the completion function offers for the words as bash splits them
// (`words`, the last at the cursor), one a line.
std::vector<std::string> offered(const std::string& directory, const std::string& line,
                                 const std::vector<std::string>& words) {
  std::string script = "cd " + quoted(directory) + " && source " + quoted(VELM_COMPLETION) +
                       " && COMP_LINE=" + quoted(line) +
                       " && COMP_POINT=" + std::to_string(line.size()) + " && COMP_WORDS=(";
  for (const std::string& word : words) {
    script += quoted(word) + " ";
  }
  script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
            " && _velm && printf '%s\\n' \"${COMPREPLY[@]}\"";
  const fat::testing::ToolRun run =
      fat::testing::run_tool("bash", {"--norc", "--noprofile", "-c", script});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  std::vector<std::string> replies;
  std::istringstream lines(run.output);
  for (std::string reply; std::getline(lines, reply);) {
    if (!reply.empty()) {
      replies.push_back(reply);
    }
  }
  return replies;
}

TEST_F(Completion, EveryOptionOfTheHelp) {
  const std::vector<std::string> options = help_options();
  ASSERT_GE(options.size(), 14u);
  const std::vector<std::string> replies = offered(scratch.path(), "velm -", {"velm", "-"});
  for (const std::string& option : options) {
    EXPECT_NE(std::find(replies.begin(), replies.end(), option), replies.end()) << option;
  }
  for (const std::string& reply : replies) {
    EXPECT_TRUE(reply == "-log:" || reply == "--" ||
                std::find(options.begin(), options.end(), reply) != options.end())
        << reply << " is no option of the help";
  }
}

TEST_F(Completion, ListsOfWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;  // as bash splits the line
    std::vector<std::string> replies;
  };
  const std::vector<Case> cases = {
      {"velm --format ",
       {"velm", "--format", ""},
       {"160", "180", "320", "360", "720", "1200", "1440", "2880"}},
      {"velm --format=",
       {"velm", "--format", "="},
       {"160", "180", "320", "360", "720", "1200", "1440", "2880"}},
      {"velm -r src/a.txt ",
       {"velm", "-r", "src/a.txt", ""},
       {"a:", "b:", "docs/", "list.txt", "my\\ file.txt", "src/"}},
      {"velm -- -", {"velm", "--", "-"}, {}},  // after --, no options
      {"velm --label ", {"velm", "--label", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> replies = offered(scratch.path(), c.line, c.words);
    std::sort(replies.begin(), replies.end());
    std::vector<std::string> wanted = c.replies;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(replies, wanted);
  }
}

}  // namespace
}  // namespace velm::e2e
