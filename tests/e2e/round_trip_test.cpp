// The round trip end to end: a tree written to a series of images, read
// back with --restore and compared with its source byte for byte (diff -r),
// its description lines as sets per folder; the same after a kill at many
// write points and a run with --continue, every image judged by fsck.fat;
// and --verify meeting a medium that gives other bytes than it was given.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/traced_run.h"

namespace velm::e2e {
namespace {

namespace fs = std::filesystem;
using fat::testing::check_image;
using fat::testing::find_tool;
using fat::testing::run_tool;

constexpr const char* series = "disk%02d.img";

// The lines of a description list as a set: the order of the disks is not the source's.
std::set<std::string> lines_of(const std::string& list) {
  std::set<std::string> lines;
  std::istringstream stream(list);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      lines.insert(line);
    }
  }
  return lines;
}

class RoundTrip : public ImageRun {
 protected:
  void SetUp() override {
    ImageRun::SetUp();
    if (IsSkipped()) {
      return;
    }
    if (find_tool("diff").empty()) {
      GTEST_SKIP() << "diff is not installed";
    }
    make_tree();
  }

  // Repeated names, deep paths, long names, empty folders, lists in several folders, a user's
  // own NAME.001, and two files larger than a disk.
  void make_tree() {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"tree/README.TXT", patterned_bytes(3000, 1)},
        {"tree/A long file name, with blanks.txt", patterned_bytes(70'000, 2)},
        {"tree/docs/readme.txt", patterned_bytes(20'000, 4)},
        {"tree/docs/Übersicht über alles.doc", patterned_bytes(150'000, 5)},
        {"tree/docs/deep folder/level 2/level 3/level 4/level 5/readme.txt",
         patterned_bytes(4000, 6)},
        {"tree/docs/deep folder/level 2/notes.txt", patterned_bytes(90'000, 7)},
        {"tree/logs/log.001", patterned_bytes(200'000, 8)},
        {"tree/logs/log.002", patterned_bytes(100'000, 9)},
        {"tree/big/first.iso", patterned_bytes(3'000'000, 10)},
        {"tree/big/second image.bin", patterned_bytes(2'000'000, 11)},
        {"tree/big/small.txt", patterned_bytes(500, 12)},
        {"tree/empty/", ""},
        {"tree/docs/empty too/", ""},
        {"tree/DESCRIPT.ION",
         "README.TXT the upper one\r\n\"A long file name, with blanks.txt\" long\r\n"
         "docs the documents\r\nlogs the user's own pieces\r\n"},
        {"tree/docs/DESCRIPT.ION",
         "readme.txt docs' readme\r\n\"deep folder\" goes down\r\n\"empty too\" nothing\r\n"},
        {"tree/docs/deep folder/level 2/DESCRIPT.ION", "notes.txt notes\r\n"},
        {"tree/big/DESCRIPT.ION",
         "first.iso the first big one\r\n\"second image.bin\" the second\r\nsmall.txt tiny\r\n"},
        {"tree/logs/DESCRIPT.ION", "log.001 first log\r\nlog.002 second log\r\n"},
    };
    for (const auto& [name, contents] : files) {
      if (name.ends_with("/")) {
        fs::create_directories(source + "/" + name);
      } else {
        fs::create_directories(fs::path(source + "/" + name).parent_path());
        scratch.write("src/" + name, contents);
      }
    }
  }

  std::vector<std::string> fill_words() const {
    return {"-r", "--split", "-log:copy.log", "src/tree", "a:"};
  }

  // Every image passes fsck.fat -n.
  ::testing::AssertionResult images_pass_fsck() const {
    const std::vector<std::string> disks = images(series);
    if (disks.empty()) {
      return ::testing::AssertionFailure() << "no image";
    }
    for (const std::string& disk : disks) {
      const auto fsck = check_image(disk);
      if (fsck.exit_code != 0) {
        return ::testing::AssertionFailure() << disk << ": " << fsck.output << fsck.errors;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Each line of each image's description lists names a file or folder beside it on that image:
  // none is left by a copy that never came, so each file's line stands on its disk alone.
  ::testing::AssertionResult lines_name_what_is_there() const {
    for (const std::string& disk : images(series)) {
      const std::vector<std::string> listed = fat::testing::tree_names(disk);
      const std::set<std::string> names(listed.begin(), listed.end());
      for (const std::string& entry : listed) {
        if (!entry.ends_with("DESCRIPT.ION")) {
          continue;
        }
        const std::string folder =
            entry.substr(0, entry.size() - std::string("DESCRIPT.ION").size());
        const std::string list = run_tool("mtype", {"-i", disk, "::/" + entry}).output;
        for (const std::string& line : lines_of(list)) {
          const std::string name = line.front() == '"' ? line.substr(1, line.find('"', 1) - 1)
                                                       : line.substr(0, line.find(' '));
          if (names.count(folder + name) == 0 && names.count(folder + name + "/") == 0) {
            return ::testing::AssertionFailure()
                   << disk << ": " << entry << " names " << name << ", which is not there";
          }
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // --restore into a new folder gives the tree back.
  ::testing::AssertionResult restores_the_tree(const std::string& into) {
    const ProcessResult restored = run({"--restore=" + into, "-log:restore.log", "a:"}, series);
    if (restored.exit_code != 0) {
      return ::testing::AssertionFailure() << "restore: " << restored.output << restored.errors;
    }
    return holds_the_tree(into);
  }

  // diff -r finds nothing but the description lists, and each folder's list holds the lines of
  // the source's.
  ::testing::AssertionResult holds_the_tree(const std::string& into) {
    const auto diff =
        run_tool("diff", {"-r", "-x", "DESCRIPT.ION", source + "/tree", path(into) + "/tree"});
    if (diff.exit_code != 0) {
      return ::testing::AssertionFailure() << "diff -r: " << diff.output << diff.errors;
    }
    for (const auto& entry : fs::recursive_directory_iterator(source + "/tree")) {
      if (entry.path().filename() != "DESCRIPT.ION") {
        continue;
      }
      const std::string relative = fs::relative(entry.path(), source).string();
      const std::set<std::string> want = lines_of(file_text(entry.path()));
      const std::set<std::string> got = lines_of(file_text(path(into) + "/" + relative));
      if (want != got) {
        return ::testing::AssertionFailure() << relative << " holds " << got.size()
                                             << " lines, not the source's " << want.size() << ":\n"
                                             << file_text(path(into) + "/" + relative);
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(RoundTrip, TheTreeComesBackFromItsSeries) {
  const ProcessResult written = run(fill_words(), series);
  ASSERT_EQ(written.exit_code, 0) << written.output << written.errors;
  ASSERT_GE(images(series).size(), 4u);
  EXPECT_TRUE(images_pass_fsck());
  EXPECT_TRUE(lines_name_what_is_there());
  EXPECT_TRUE(restores_the_tree("out"));
  // What was restored from each disk is logged as the copy log placed it.
  EXPECT_EQ(disks_in_log(file_text(path("restore.log"))).size(), images(series).size());
  const std::string restored = file_text(path("restore.log"));
  for (const char* name : {"tree/big/first.iso.001", "tree/logs/log.001", "tree/docs/readme.txt"}) {
    EXPECT_NE(restored.find(std::string("\n") + name + "\n"), std::string::npos) << name;
  }
  // Restoring again replaces nothing and says so.
  const ProcessResult again = run({"--restore=out", "a:"}, series);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.output.find("out/tree/README.TXT is there already: not replaced."),
            std::string::npos)
      << again.output;
  EXPECT_TRUE(holds_the_tree("out"));
}

// On a file system that makes no file without a name (O_TMPFILE refused), the files a restore
// writes into a folder, the joined pieces among them, are made under hidden names and renamed:
// the tree comes back the same, and no hidden name is left.
TEST_F(RoundTrip, AFolderWithoutNamelessFilesTakesItsFilesByName) {
  std::string why_not;
  const std::string strace = usable_strace(why_not);
  if (strace.empty()) {
    GTEST_SKIP() << why_not;
  }
  const ProcessResult written = run(fill_words(), series);
  ASSERT_EQ(written.exit_code, 0) << written.output << written.errors;
  ProcessOptions restoring = options({"--restore=back", "a:"}, series);
  const std::string trace = path("trace.txt");
  // Every open of the folder itself: the nameless files made in it.
  trace_calls(restoring, strace, "openat", trace, "openat:error=EOPNOTSUPP", "back/tree/big");
  const ProcessResult restored = run_velm(restoring);
  ASSERT_EQ(restored.exit_code, 0) << restored.output << restored.errors;
  const std::string calls = file_text(trace);
  EXPECT_GE(first_call(calls, "openat", ".*O_TMPFILE.*"), 1u) << calls;
  EXPECT_NE(calls.find("EOPNOTSUPP (Operation not supported) (INJECTED)"), std::string::npos)
      << calls;
  EXPECT_TRUE(holds_the_tree("back"));
  for (const auto& entry : fs::recursive_directory_iterator(path("back"))) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST_F(RoundTrip, KilledAtManyWritePointsThenContinued) {
  std::string why_not;
  const std::string strace = usable_strace(why_not);
  if (strace.empty()) {
    GTEST_SKIP() << why_not;
  }
  const std::string trace = path("trace.txt");
  ProcessOptions whole = options(fill_words(), series);
  whole.timeout_seconds = 120;
  trace_calls(whole, strace, "pwrite64,copy_file_range", trace);
  const ProcessResult traced = run_velm(whole);
  ASSERT_EQ(traced.exit_code, 0) << traced.output << traced.errors;
  // strace counts each system call of an injection on its own.
  const std::string calls = file_text(trace);
  const auto count = [&](const std::string& call) { return calls_in(calls, call); };
  struct Points {
    const char* call;
    std::size_t calls;
    std::size_t points;
  };
  const std::vector<Points> kills = {{"pwrite64", count("pwrite64"), 16},
                                     {"copy_file_range", count("copy_file_range"), 8}};
  std::size_t left_half_made = 0;  // kills after which an image needs what --continue clears
  for (const Points& kill : kills) {
    ASSERT_GE(kill.calls, kill.points) << kill.call << "\n" << calls;
    for (std::size_t point = 1; point <= kill.points; ++point) {
      const std::size_t n = 1 + (kill.calls - 1) * point / (kill.points + 1);
      SCOPED_TRACE(std::string("killed before ") + kill.call + " " + std::to_string(n) + " of " +
                   std::to_string(kill.calls));
      for (const std::string& image : images(series)) {
        fs::remove(image);
      }
      fs::remove_all(path("out"));
      ProcessOptions killed = whole;
      trace_calls(killed, strace, kill.call, "/dev/null",
                  std::string(kill.call) + ":signal=KILL:when=" + std::to_string(n));
      const ProcessResult cut = run_velm(killed);
      ASSERT_TRUE(ended_by(cut, SIGKILL));
      if (!images(series).empty() && !images_pass_fsck()) {
        ++left_half_made;
      }
      std::vector<std::string> words = fill_words();
      words.insert(words.begin(), "--continue");
      const ProcessResult continued = run(words, series);
      ASSERT_EQ(continued.exit_code, 0) << continued.output << continued.errors;
      ASSERT_TRUE(images_pass_fsck());
      ASSERT_TRUE(lines_name_what_is_there());
      ASSERT_TRUE(restores_the_tree("out"));
    }
  }
  EXPECT_GT(left_half_made, 0u);
}

TEST_F(RoundTrip, AMediumThatGivesOtherBytesThanItTook) {
  std::string why_not;
  const std::string strace = usable_strace(why_not);
  if (strace.empty()) {
    GTEST_SKIP() << why_not;
  }
  fs::create_directories(path("flat"));
  scratch.write("flat/first.bin", patterned_bytes(300'000, 21));
  scratch.write("flat/second.bin", patterned_bytes(200'000, 22));
  scratch.write("flat/third.bin", patterned_bytes(100'000, 23));
  ProcessOptions lying = options(
      {"--verify", "-log:verify.log", "flat/first.bin", "flat/second.bin", "flat/third.bin", "a:"},
      series);
  // The first disk gives other bytes for the first read of second.bin's data: after the boot
  // sector, the FATs and the root (33 sectors), and first.bin's 586 clusters.
  const std::string trace = path("trace.txt");
  trace_calls(lying, strace, "pread64", trace, "", path("disk01.img"));
  ASSERT_EQ(run_velm(lying).exit_code, 0);
  const std::size_t read = first_call(file_text(trace), "pread64",
                                      "\\d+, .*, \\d+, " + std::to_string((33 + 586) * 512));
  ASSERT_GT(read, 0u) << file_text(trace);
  for (const std::string& image : images(series)) {
    fs::remove(image);
  }
  fs::remove(path("verify.log"));
  trace_calls(lying, strace, "pread64", "/dev/null",
              "pread64:poke_exit=@arg2=deadbeefdeadbeef:when=" + std::to_string(read),
              path("disk01.img"));
  const ProcessResult verified = run_velm(lying);
  ASSERT_FALSE(verified.timed_out);
  EXPECT_EQ(verified.exit_code, 1) << verified.output << verified.errors;
  EXPECT_NE(verified.output.find("Warning: flat/second.bin reads back different from its source."),
            std::string::npos)
      << verified.output;
  EXPECT_EQ(disks_in_log(file_text(path("verify.log"))),
            (std::vector<std::vector<std::string>>{{"first.bin", "third.bin"}, {"second.bin"}}));
  EXPECT_TRUE(images_pass_fsck());
  EXPECT_TRUE(image_holds_exactly(
      path("disk01.img"),
      {{"first.bin", patterned_bytes(300'000, 21)}, {"third.bin", patterned_bytes(100'000, 23)}}));
  EXPECT_TRUE(
      image_holds_exactly(path("disk02.img"), {{"second.bin", patterned_bytes(200'000, 22)}}));
}

}  // namespace
}  // namespace velm::e2e
