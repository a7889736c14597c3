// The manual page renders cleanly, the first line of its synopsis is the
// usage line the built program prints, and the second names the options.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/velm_process.h"

namespace {

struct CommandResult {
  int status = -1;  // exit status, or -1 when the command did not exit normally
  std::string output;
};

CommandResult run_shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    lines.push_back(line);
  }
  return lines;
}

std::string collapse_blanks(const std::string& text) {
  std::string collapsed;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n';
    if (blank) {
      if (!collapsed.empty() && collapsed.back() != ' ') {
        collapsed += ' ';
      }
    } else {
      collapsed += c;
    }
  }
  if (!collapsed.empty() && collapsed.back() == ' ') {
    collapsed.pop_back();
  }
  return collapsed;
}

// The body of a section of a page rendered as plain text: the indented
// lines between its heading and the next heading.
std::string rendered_section(const std::string& page, const std::string& heading) {
  std::string body;
  bool inside = false;
  for (const std::string& line : lines_of(page)) {
    const bool is_heading = !line.empty() && line[0] != ' ';
    if (is_heading) {
      if (inside) {
        break;
      }
      inside = line == heading;
      continue;
    }
    if (inside) {
      body += line + "\n";
    }
  }
  return body;
}

// The lines of a rendered SYNOPSIS section, one string per synopsis line
// with its blanks collapsed: each begins with the program's name; a line
// of the page that does not is the continuation of the one before.
std::vector<std::string> synopsis_lines(const std::string& section) {
  std::vector<std::string> synopses;
  for (const std::string& line : lines_of(section)) {
    const std::string text = collapse_blanks(line);
    if (text.empty()) {
      continue;
    }
    if (text == "velm" || text.starts_with("velm ") || synopses.empty()) {
      synopses.push_back(text);
    } else {
      synopses.back() += " " + text;
    }
  }
  return synopses;
}

class ManPageTest : public testing::Test {
 protected:
  void SetUp() override {
    if (run_shell("command -v groff >/dev/null 2>&1").status != 0) {
      FAIL() << "groff is not installed: the manual page cannot be checked. "
                "Install the Debian package groff-base (tools/install-build-deps does).";
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(VELM_MAN_PAGE)) << VELM_MAN_PAGE;
  }

  // The page as plain ASCII text, wide enough that no line is broken.
  static std::string rendered_page() {
    const CommandResult rendered =
        run_shell("groff -man -Tascii -P-cbou -rLL=200n " + shell_quoted(VELM_MAN_PAGE) + " 2>&1");
    EXPECT_EQ(rendered.status, 0) << rendered.output;
    return rendered.output;
  }
};

TEST_F(ManPageTest, RendersWithoutWarnings) {
  const CommandResult check =
      run_shell("groff -man -ww -z " + shell_quoted(VELM_MAN_PAGE) + " 2>&1");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output, "") << "groff warnings for " << VELM_MAN_PAGE;
}

TEST_F(ManPageTest, SynopsisIsTheUsageLineOfTheProgram) {
  const velm::e2e::ProcessResult usage = velm::e2e::run_velm({});
  ASSERT_EQ(usage.exit_code, 1) << usage.output << usage.errors;
  const std::vector<std::string> lines = lines_of(usage.output);
  std::string usage_line;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == "Usage:") {
      usage_line = lines[i + 1];
      break;
    }
  }
  ASSERT_NE(usage_line, "") << "no line after \"Usage:\" in:\n" << usage.output;

  // The program names itself by its full path; the page names it velm.
  std::error_code error;
  const std::string canonical = std::filesystem::canonical(VELM_BINARY, error).string();
  std::string grammar;
  for (const std::string& program : {canonical, std::string(VELM_BINARY)}) {
    if (!program.empty() && usage_line.starts_with(program + " ")) {
      grammar = usage_line.substr(program.size() + 1);
      break;
    }
  }
  ASSERT_NE(grammar, "") << "the usage line does not begin with the program's path: " << usage_line;

  const std::vector<std::string> synopses =
      synopsis_lines(rendered_section(rendered_page(), "SYNOPSIS"));
  ASSERT_FALSE(synopses.empty()) << "no SYNOPSIS in the page";
  EXPECT_EQ(synopses.front(), "velm " + grammar);
}

// The option words of the program's help text: each line of its option
// list begins with two blanks and a dash, the words ("-r, --recursive",
// "--format=KB") end at the first run of two blanks.
std::vector<std::string> help_options(const std::string& help) {
  std::vector<std::string> options;
  for (const std::string& line : lines_of(help)) {
    if (!line.starts_with("  -")) {
      continue;
    }
    std::string words = line.substr(2, line.find("  ", 2) - 2);
    std::istringstream stream(words);
    std::string word;
    while (std::getline(stream, word, ',')) {
      word.erase(0, word.find_first_not_of(' '));
      options.push_back(word.substr(0, word.find('=')));
    }
  }
  return options;
}

TEST_F(ManPageTest, SecondSynopsisLineAndOptionsNameEveryOptionOfTheHelp) {
  velm::e2e::ProcessOptions asking;
  asking.arguments = {"--help"};
  const velm::e2e::ProcessResult help = velm::e2e::run_velm(asking);
  ASSERT_EQ(help.exit_code, 0) << help.errors;
  const std::vector<std::string> options = help_options(help.output);
  ASSERT_GE(options.size(), 10u) << "no option list in the help text:\n" << help.output;

  const std::string page = rendered_page();
  const std::vector<std::string> synopses = synopsis_lines(rendered_section(page, "SYNOPSIS"));
  ASSERT_GE(synopses.size(), 2u) << "the SYNOPSIS has no second line";
  const std::string& options_line = synopses[1];
  const std::string options_section = rendered_section(page, "OPTIONS");
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    EXPECT_NE(options_line.find(option), std::string::npos) << options_line;
    // An entry's tag line: "       --dry-run" or "       -r, --recursive".
    const bool tagged = options_section.find("\n       " + option) != std::string::npos ||
                        options_section.find(", " + option) != std::string::npos;
    EXPECT_TRUE(tagged) << "no entry in OPTIONS";
  }
}

TEST_F(ManPageTest, HasTheSectionsAUserLooksFor) {
  const std::string page = rendered_page();
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "PACKING RULE", "DRIVES", "FILES",
                              "ENVIRONMENT", "EXIT STATUS", "EXAMPLES", "NOTES"}) {
    SCOPED_TRACE(heading);
    EXPECT_NE(collapse_blanks(rendered_section(page, heading)), "");
  }
}

}  // namespace
