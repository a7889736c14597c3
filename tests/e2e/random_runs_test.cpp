// Random command lines and random description lists through the built
// program: every run ends by itself with exit code 0 or 1, says nothing on
// standard error (where a sanitized build reports), and leaves no temporary
// file on the disk. The generator is seeded, so a failure repeats.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

using Random = std::mt19937;

// Gives a number from 0 to bound - 1. The bound must be at least 1, since 0 - 1 wraps round to the
// largest size_t. The engine's numbers are fixed by the C++ standard but the distribution's are
// not, so a seed repeats its runs only with the same standard library.
std::size_t below(Random& random, std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

// Printable form of a run for the failure message.
std::string shown(const std::vector<std::string>& words, const std::string& input) {
  std::string text;
  for (const std::string& word : words) {
    text += '[';
    // Words can be thousands of characters long, so 80 are enough to recognise one; the closing
    // dots mark a cut.
    for (const char c : word.substr(0, 80)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7f) {
        text += c;
      } else {
        // The high and low four bits each pick a hex digit: byte 0x1b gives 1 and 11, shown as
        // \x1b.
        text +=
            "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 15];
      }
    }
    text += word.size() > 80 ? "...] " : "] ";
  }
  // Keys are given by their count only, as the seed brings back the bytes themselves.
  return text + "keys " + std::to_string(input.size());
}

// About half the bytes come from the favoured characters, so that wildcards, separators and quotes
// turn up often enough to matter. With an empty favoured string every byte is drawn from 1 to 255.
std::string random_bytes(Random& random, std::size_t length, const std::string& favoured) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    if (!favoured.empty() && below(random, 2) == 0) {
      bytes += favoured[below(random, favoured.size())];
    } else {
      bytes += static_cast<char>(1 + below(random, 255));  // a word holds no zero byte
    }
  }
  return bytes;
}

std::string random_word(Random& random) {
  static const std::vector<std::string> tokens = {"-log:",
                                                  "-log:copy.log",
                                                  "-log:src",
                                                  "-log:/no/such/dir/x.log",
                                                  "-LOG:x",
                                                  "-log:copy.log:2",
                                                  "a:",
                                                  "A:",
                                                  "b:",
                                                  "B:",
                                                  "c:",
                                                  "a",
                                                  "src/*",
                                                  "src/*.TXT",
                                                  "src/?.C",
                                                  "src/*.*",
                                                  "*",
                                                  "src/",
                                                  "src/A.TXT",
                                                  "src/MY FILE.TXT",
                                                  "src/.hidden",
                                                  "src/DESCRIPT.ION",
                                                  "src/descript.ion",
                                                  "src/sub",
                                                  "src/EMPTY",
                                                  "..",
                                                  "",
                                                  "-",
                                                  "\\",
                                                  "C:\\foo\\*.c",
                                                  "A:\\X",
                                                  "src/../src/A.TXT",
                                                  "/dev/null",
                                                  "/proc/self/status",
                                                  "src/sub/*"};
  // A word that yields nothing fails the run: many words name files, so
  // that whole runs end with exit code 0 too.
  static const std::vector<std::string> files = {"src/A.TXT", "src/B.C",   "src/MY FILE.TXT",
                                                 "src/*",     "src/*.TXT", "src/sub/*"};
  switch (below(random, 9)) {
    case 6:
    case 7:
    case 8:
      return files[below(random, files.size())];
    case 0:
      return random_bytes(random, 1 + below(random, 20), "*?:./\\\"- aA");
    case 1:
      return std::string(200 + below(random, 5000), "x/*."[below(random, 4)]);
    case 2: {
      std::string stars = "src/";
      for (std::size_t i = below(random, 40); i > 0; --i) {
        stars += "*?A"[below(random, 3)];
      }
      return stars + "Z";
    }
    default:
      return tokens[below(random, tokens.size())];
  }
}

// Up to five keys, possibly none, which leaves standard input empty. One in four is a random byte;
// the others include escape sequences of several bytes, which count as one key here but as more in
// the failure message.
std::string random_keys(Random& random) {
  static const std::vector<std::string> keys = {"k", "\x1b", "\x1b[A", "\x1bOP", "\n", "\x03"};
  std::string input;
  for (std::size_t i = below(random, 6); i > 0; --i) {
    input += below(random, 4) == 0 ? random_bytes(random, 1, "") : keys[below(random, keys.size())];
  }
  return input;
}

// Joins up to 39 pieces with no regard for line structure, so names, quotes, blanks and halves of
// line ends meet in odd orders. An empty list is possible too. About one piece in five is 1 to 10
// random bytes.
std::string random_list(Random& random) {
  static const std::vector<std::string> pieces = {"A.TXT",
                                                  "B.C",
                                                  "\"MY FILE.TXT\"",
                                                  "EMPTY",
                                                  "DESCRIPT.ION",
                                                  " ",
                                                  "\t",
                                                  "\r\n",
                                                  "\n",
                                                  "\r",
                                                  "\"",
                                                  std::string(1, '\0'),
                                                  "\x1a",
                                                  "\v",
                                                  "\f",
                                                  "a description",
                                                  std::string(300, 'd')};
  std::string list;
  for (std::size_t i = below(random, 40); i > 0; --i) {
    list += below(random, 5) == 0 ? random_bytes(random, 1 + below(random, 10), "")
                                  : pieces[below(random, pieces.size())];
  }
  return list;
}

// Holds the directories and the tallies of one test. SetUp makes the directories, write_sources
// must then fill src before the first check_run, and each check_run adds to the counters that the
// test compares at its end. GoogleTest builds a new fixture for every test, so the counters start
// at zero.
class RandomRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    source = scratch.path() + "/src";
    disk = scratch.path() + "/disk";
    std::filesystem::create_directories(source + "/sub");
    std::filesystem::create_directory(disk);
    // Drive B: is mapped to this plain file, so words naming B: meet a drive that is not a
    // directory.
    write_file(scratch.path() + "/not-a-drive", "a plain file");
  }
  void write_sources(const std::string& list) const {
    write_file(source + "/A.TXT", std::string(3000, 'a'));
    write_file(source + "/B.C", "int b;\n");
    write_file(source + "/MY FILE.TXT", "blanks in the name");
    write_file(source + "/EMPTY", "");
    write_file(source + "/.hidden", "never copied");
    write_file(source + "/sub/S.TXT", "in a subdirectory");
    write_file(source + "/DESCRIPT.ION", list);
  }
  // One run, checked; the disk is emptied for the next one.
  void check_run(const std::vector<std::string>& words, const std::string& input) {
    // Attaches the words to every failure in this call, including those from the loop over the
    // disk.
    SCOPED_TRACE(shown(words, input));
    ProcessOptions options;
    options.arguments = words;
    options.env = {{"VELM_DRIVE_A", disk}, {"VELM_DRIVE_B", scratch.path() + "/not-a-drive"}};
    options.input = input;
    options.directory = scratch.path();
    options.timeout_seconds = 20;
    const ProcessResult result = run_velm(options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.exit_code;
    // Standard error holds at most one message of velm's own, such as a log
    // that is also one of the files the pattern found.
    EXPECT_TRUE(result.errors.empty() || (result.errors.rfind("velm: ", 0) == 0 &&
                                          result.errors.find('\n') == result.errors.size() - 1))
        << result.errors;
    // The exit code is an index into an array of two, so any other value must be kept out even
    // though the check above has already reported it.
    if (result.exit_code == 0 || result.exit_code == 1) {
      ++exits[result.exit_code];
    }
    if (result.output.find("\nStarting copy of ") != std::string::npos) {
      ++past_start_up;
    }
    // Success has to be announced as well; a run ending with 1 is not held to any closing text.
    if (result.exit_code == 0) {
      EXPECT_NE(result.output.find("\nAll files copied.\n"), std::string::npos);
    }
    for (const std::string& name : names_in(disk)) {
      EXPECT_NE(name.rfind(".velm-", 0), 0u) << "temporary file left: " << name;
      EXPECT_NE(name.rfind("VELM", 0), 0u) << "temporary file left: " << name;
    }
    // Removing the whole directory also clears subdirectories, and it must exist again before the
    // next run because drive A: is mapped to it.
    std::filesystem::remove_all(disk);
    std::filesystem::create_directory(disk);
    ++runs;
  }

  ScratchDirectory scratch;
  std::string source;
  std::string disk;
  int runs = 0;
  // Indexed by exit code: exits[0] counts successes and exits[1] refusals or failures.
  int exits[2] = {0, 0};
  int past_start_up = 0;  // runs that got as far as the disk loop
};

TEST_F(RandomRuns, CommandLines) {
  Random random(20240611);
  write_sources("A.TXT the a file\r\nB.C\r\n\"MY FILE.TXT\" blanks\r\n");
  // Stops at the first failing run, so its message is not buried under later ones. The check for
  // 200 runs then fails too.
  for (int i = 0; i < 200 && !HasFailure(); ++i) {
    std::vector<std::string> words;
    // From 0 to 7 words, so the empty command line is covered.
    for (std::size_t n = below(random, 8); n > 0; --n) {
      words.push_back(random_word(random));
    }
    check_run(words, random_keys(random));
  }
  EXPECT_EQ(runs, 200);
  // The generator reaches usage errors as well as whole runs.
  EXPECT_GT(exits[0], 10);
  EXPECT_GT(exits[1], 10);
  EXPECT_GT(past_start_up, 20);
  std::printf("command lines: %d runs, %d ended with 0, %d with 1, %d reached the disk loop\n",
              runs, exits[0], exits[1], past_start_up);
}

TEST_F(RandomRuns, DescriptionLists) {
  Random random(7031);
  for (int i = 0; i < 100 && !HasFailure(); ++i) {
    write_sources(random_list(random));
    // The last word is either the drive or the name of a source file, chosen evenly. The words are
    // valid in both forms, so whatever the list holds, all 100 runs must reach the disk loop.
    check_run({"-log:copy.log", "src/*", below(random, 2) == 0 ? "a:" : "src/B.C"}, "k");
  }
  EXPECT_EQ(runs, 100);
  EXPECT_EQ(past_start_up, 100);
  std::printf("description lists: %d runs, %d ended with 0, %d with 1\n", runs, exits[0], exits[1]);
}

}  // namespace
}  // namespace velm::e2e
