// The log, the file lists, the options and the names shown, as people give
// them and as someone who controls them might: the built program, with drive
// A: mapped to a scratch directory or to a series of images there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

// Writes bytes into a FIFO once a reader has opened it; gives up after a
// while, so that a run that never opens it cannot hold the test.
void feed_fifo(const std::string& fifo, const std::string& bytes) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int fd = -1;
  while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  if (fd >= 0) {
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
}

class Inputs : public DriveA {
 protected:
  void SetUp() override {
    DriveA::SetUp();
    write_file(source + "/a.txt", "source a");
    write_file(source + "/b.txt", "source b");
  }
  // The names in the scratch directory itself.
  std::vector<std::string> scratch_names() const { return names_in(scratch.path()); }
};

// A log on an image of the series, made or not yet made, is refused before
// anything is created: the image keeps its bytes and no image is made.
TEST_F(Inputs, LogOnAnImageOfTheSeries) {
  const std::string image = "an image of an earlier run";
  write_file(scratch / "disk01.img", image);
  for (const std::string log : {"disk01.img", "disk02.img", "./src/../disk07.img"}) {
    SCOPED_TRACE(log);
    const ProcessResult result =
        run_velm(options_in(scratch, {"-log:" + log, "src/a.txt", "a:"}, "disk%02d.img", ""));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.errors, "velm: log file " + log + " is an image of this run\n");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(read_file(scratch / "disk01.img"), image);
    EXPECT_EQ(scratch_names(), (std::vector<std::string>{"disk", "disk01.img", "src"}));
  }
}

// A log that is a symbolic link (or a chain of them) leading to a name the
// run needs that does not exist yet would be made there: refused before
// anything is created, the link left as it was, and a run without the log
// fills the series as if nothing had happened.
TEST_F(Inputs, LogThatIsALinkToANameTheRunNeeds) {
  std::filesystem::create_directory(scratch / "logs");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> target
    std::string error;
  };
  const std::vector<Case> cases = {
      {.name = "the series' first image",
       .links = {{"run.log", "disk01.img"}},
       .error = "run.log is an image of this run"},
      {.name = "a chain of links to a later image",
       .links = {{"run.log", "logs/next.log"}, {"logs/next.log", "../disk03.img"}},
       .error = "run.log is an image of this run"},
      {.name = "the description list beside a source",
       .links = {{"run.log", "src/DESCRIPT.ION"}},
       .error = "run.log is also read by this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, target] : c.links) {
      ASSERT_EQ(symlink(target.c_str(), (scratch / link).c_str()), 0) << link;
    }
    const ProcessResult refused =
        run_velm(options_in(scratch, {"-log:run.log", "src/a.txt", "a:"}, "disk%02d.img", ""));
    ASSERT_FALSE(refused.timed_out);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.errors, "velm: log file " + c.error + "\n");
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(scratch_names(), (std::vector<std::string>{"disk", "logs", "run.log", "src"}));
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(names_in(scratch / "logs").size() == (c.links.size() > 1 ? 1u : 0u));

    const ProcessResult later =
        run_velm(options_in(scratch, {"src/a.txt", "src/b.txt", "a:"}, "disk%02d.img", ""));
    EXPECT_EQ(later.exit_code, 0) << later.output << later.errors;
    EXPECT_TRUE(exists(scratch / "disk01.img"));
    for (const auto& [link, target] : c.links) {
      std::filesystem::remove(scratch / link);
    }
    std::filesystem::remove(scratch / "disk01.img");
  }
}

// A log on a file list of the run, or on a name a description list takes
// beside the sources, is refused and leaves no file behind.
TEST_F(Inputs, LogOnWhatTheRunReads) {
  write_file(scratch / "list.txt", "src/a.txt\n");
  write_file(source + "/descript.ion", "a.txt the a file\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"a file list", {"--files-from=list.txt", "-log:list.txt", "a:"}, "list.txt"},
      {"a file list, dry run",
       {"--dry-run", "--files-from=list.txt", "-log:list.txt", "a:"},
       "list.txt"},
      {"a list name beside a source",
       {"-log:src/DESCRIPT.ION", "src/a.txt", "a:"},
       "src/DESCRIPT.ION"},
      {"a new log named as a source",
       {"-log:src/new.txt", "src/new.txt", "src/a.txt", "a:"},
       "src/new.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = run_velm(options(c.words, "k"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.errors, "velm: log file " + c.log + " is also read by this run\n");
    EXPECT_EQ(read_file(scratch / "list.txt"), "src/a.txt\n");
    EXPECT_EQ(names_in(source), (std::vector<std::string>{"a.txt", "b.txt", "descript.ion"}));
    EXPECT_TRUE(names_in(disk).empty());
  }
  // The list beside the source is still the one a later run finds.
  const ProcessResult later = run_velm(options({"src/a.txt", "a:"}, "k"));
  EXPECT_EQ(later.exit_code, 0) << later.output << later.errors;
  EXPECT_EQ(read_file(disk + "/DESCRIPT.ION"), "a.txt the a file\r\n");
}

// A list from a FIFO, from the shell's <(...), and from /dev/stdin, with
// DOS line ends; two lists add up, in order.
TEST_F(Inputs, ListsAsPeopleMakeThem) {
  const std::string fifo = scratch / "names.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(scratch / "second.txt", "src/a.txt\n");
  std::thread writer([&] { feed_fifo(fifo, "src/b.txt\r\n"); });
  const ProcessResult from_fifo =
      run_velm(options({"--files-from=names.fifo", "--files-from=second.txt", "a:"}, "k"));
  writer.join();
  EXPECT_EQ(from_fifo.exit_code, 0) << from_fifo.output << from_fifo.errors;
  EXPECT_NE(from_fifo.output.find("Starting copy of 2 file(s)\n"), std::string::npos);
  EXPECT_EQ(names_in(disk), (std::vector<std::string>{"a.txt", "b.txt"}));

  ProcessOptions substituted = options({"--dry-run"});
  substituted.wrapper = {"/bin/bash", "-c",
                         "exec \"$0\" \"$@\" --files-from=<(printf 'src/a.txt\\r\\n') a:"};
  const ProcessResult from_pipe = run_velm(substituted);
  EXPECT_EQ(from_pipe.exit_code, 0) << from_pipe.output << from_pipe.errors;
  EXPECT_NE(from_pipe.output.find("Would copy src/a.txt on drive A:\n"), std::string::npos);

  const ProcessResult from_stdin = run_velm(
      options({"--dry-run", "--files-from=/dev/stdin", "a:"}, "src/a.txt\r\nsrc/b.txt\r\n"));
  EXPECT_EQ(from_stdin.exit_code, 0) << from_stdin.output << from_stdin.errors;
  EXPECT_NE(from_stdin.output.find("Starting copy of 2 file(s)\n"), std::string::npos);
}

// Standard input in any spelling gives the keys when the drive reads them.
TEST_F(Inputs, StandardInputListNeedsADriveWithoutKeys) {
  for (const std::string list : {"/dev/stdin", "/proc/self/fd/0"}) {
    SCOPED_TRACE(list);
    const ProcessResult result = run_velm(options({"--files-from=" + list, "a:"}, "src/a.txt\n"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.errors, "velm: --files-from=" + list +
                                 " reads standard input: it needs --dry-run or a numbered image "
                                 "series\n");
    EXPECT_EQ(result.output, "");
  }
}

// A NUL byte in a list of lines is an error before anything is done.
TEST_F(Inputs, NulByteInAListOfLines) {
  write_file(scratch / "list.txt", std::string("src/a.txt\0src/b.txt\n", 20));
  const ProcessResult result =
      run_velm(options({"--files-from=list.txt", "-log:copy.log", "a:"}, "k"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.errors, "velm: file list 'list.txt' holds a NUL byte (use --null)\n");
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(names_in(disk).empty());
  EXPECT_FALSE(exists(scratch / "copy.log"));
}

// A name, listed or typed, that velm leaves out is named once with the
// reason, the others are copied, and the run fails.
TEST_F(Inputs, NamesThatYieldNothing) {
  std::filesystem::create_directory(source + "/dir");
  write_file(source + "/.hidden", "h");
  write_file(source + "/DESCRIPT.ION", "a.txt the a file\r\n");
  ASSERT_EQ(mkfifo((source + "/fifo").c_str(), 0600), 0);
  write_file(scratch / "list.txt",
             "src/a.txt\nsrc/dir\nsrc/.hidden\nsrc/DESCRIPT.ION\nsrc/fifo\nsrc/missing.txt\n");
  const ProcessResult result = run_velm(
      options({"--files-from=list.txt", "-log:copy.log", "src/typed-missing.txt", "a:"}, "k"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("\nAnalyzing file(s) ...\n"
                               "Warning: src/typed-missing.txt not found.\n"
                               "Warning: src/dir is a directory: not copied without -r.\n"
                               "Warning: src/.hidden is hidden: not copied.\n"
                               "Warning: src/DESCRIPT.ION is a description list: its lines go "
                               "with their files.\n"
                               "Warning: src/fifo is not a regular file: not copied.\n"
                               "Warning: src/missing.txt not found.\n"
                               "Starting copy of 1 file(s)\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("\nAll files copied.\n"), std::string::npos);
  EXPECT_EQ(names_in(disk), (std::vector<std::string>{"DESCRIPT.ION", "a.txt"}));
  EXPECT_EQ(read_file(scratch / "copy.log"), "\nDisk number 1\na.txt\n");
}

// A list saved by an editor that starts it with a UTF-8 byte-order mark
// names its first file without it, and a description list that starts so
// gives its first line to its file.
TEST_F(Inputs, ByteOrderMarks) {
  const std::string mark = "\xEF\xBB\xBF";
  write_file(scratch / "list.txt", mark + "src/a.txt\r\nsrc/b.txt\r\n");
  write_file(source + "/DESCRIPT.ION", mark + "a.txt the a file\r\nb.txt the b file\r\n");
  const ProcessResult result = run_velm(options({"--files-from=list.txt", "a:"}, "k"));
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(names_in(disk), (std::vector<std::string>{"DESCRIPT.ION", "a.txt", "b.txt"}));
  const std::string list = read_file(disk + "/DESCRIPT.ION");
  EXPECT_EQ(occurrences(list, "a.txt the a file\r\n"), 1u) << list;
  EXPECT_EQ(occurrences(list, "b.txt the b file\r\n"), 1u) << list;
  EXPECT_EQ(list.size(), 36u) << list;  // those two lines, no mark
}

// With -r a folder is taken, but a hidden one, a word for a folder without
// a name of its own that holds nothing, and a word that names nothing are
// each named; what no word yields at all still asks for one disk.
TEST_F(Inputs, TreeWordsThatYieldNothing) {
  std::filesystem::create_directories(source + "/tree/empty");
  std::filesystem::create_directories(source + "/.git");
  std::filesystem::create_directories(source + "/bare");
  write_file(source + "/bare/.hidden", "h");
  const ProcessResult tree =
      run_velm(options({"-r", "--dry-run", "src/tree", "src/.git", "src/bare/.", "srcc", "a:"}));
  EXPECT_EQ(tree.exit_code, 1);
  EXPECT_NE(tree.output.find("\nAnalyzing file(s) ...\n"
                             "Warning: src/.git is hidden: not copied.\n"
                             "Warning: srcc not found.\n"
                             "Warning: src/bare/. holds nothing to copy.\n"
                             "Starting copy of 1 file(s)\n"),
            std::string::npos)
      << tree.output;
  EXPECT_NE(tree.output.find("Would copy src/tree/empty on drive A:\n"), std::string::npos);

  const ProcessResult nothing = run_velm(options({"--dry-run", "-r", "srcc", "a:"}));
  EXPECT_EQ(nothing.exit_code, 1);
  EXPECT_NE(nothing.output.find("Warning: srcc not found.\nStarting copy of 0 file(s)\n"),
            std::string::npos)
      << nothing.output;
  EXPECT_NE(nothing.output.find("\nDisks needed: 0\n"), std::string::npos);
}

// One of velm's options after a path word is a usage error, not a file.
TEST_F(Inputs, OptionAfterAPathWord) {
  const ProcessResult result = run_velm(options({"src/a.txt", "--dry-run", "a:"}, "k"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.errors, "velm: option '--dry-run' must come before the path words\n");
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(names_in(disk).empty());
}

// The same file named again under the same name is copied, logged and
// described once; a hard link under another name is a file of its own.
TEST_F(Inputs, TheSameFileNamedTwice) {
  write_file(source + "/DESCRIPT.ION", "a.txt the a file\r\nlink.txt the link\r\n");
  ASSERT_EQ(link((source + "/a.txt").c_str(), (source + "/link.txt").c_str()), 0);
  std::vector<std::string> words = {"-log:copy.log"};
  for (int i = 0; i < 100; ++i) {
    words.push_back(i % 2 == 0 ? "src/a.txt" : "./src/a.txt");
  }
  words.insert(words.end(), {"src/link.txt", "a:"});
  const ProcessResult result = run_velm(options(words, "k"));
  EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
  EXPECT_NE(result.output.find("Starting copy of 2 file(s)\n"), std::string::npos);
  EXPECT_EQ(occurrences(result.output, "Copying src/a.txt"), 1u);
  EXPECT_EQ(names_in(disk), (std::vector<std::string>{"DESCRIPT.ION", "a.txt", "link.txt"}));
  EXPECT_EQ(occurrences(read_file(disk + "/DESCRIPT.ION"), "a.txt the a file\r\n"), 1u);
  EXPECT_EQ(occurrences(read_file(scratch / "copy.log"), "a.txt\n"), 1u);
}

// Controls that reorder text and bytes that are not UTF-8 reach neither the
// terminal nor the log; the files keep their names.
TEST_F(Inputs, NamesShownWithoutBidiControlsOrBrokenUtf8) {
  const std::string reversed = "invoice\xE2\x80\xAEtxt.exe";
  const std::string latin1 = "caf\xE9.txt";
  write_file(source + "/" + reversed, "r");
  write_file(source + "/" + latin1, "l");
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "k"));
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("Copying src/invoice?txt.exe on drive A:\n"), std::string::npos);
  EXPECT_NE(result.output.find("Copying src/caf?.txt on drive A:\n"), std::string::npos);
  EXPECT_EQ(result.output.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_EQ(result.output.find('\xE9'), std::string::npos);
  const std::string log = read_file(scratch / "copy.log");
  EXPECT_NE(log.find("\ninvoice?txt.exe\n"), std::string::npos);
  EXPECT_NE(log.find("\ncaf?.txt\n"), std::string::npos);
  EXPECT_EQ(read_file(disk + "/" + reversed), "r");
  EXPECT_EQ(read_file(disk + "/" + latin1), "l");
}

}  // namespace
}  // namespace velm::e2e
