// The progress line of a slow copy: on standard error at a terminal only,
// once a copy has run for more than a second, cleared when it ends; standard
// output and the log stay as they are without it.
#include "report/progress_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

// The most bytes a copy hands over at a time. The expected pieces rest on it: 100'000 bytes go as
// 65'536 and then 34'464.
constexpr std::uint64_t piece = 64 * 1024;
// In nanoseconds, the unit of the fake's piece time.
constexpr std::int64_t millisecond = 1'000'000;

enum class DriveKind { series, mounted };

// The line as it is rewritten, and what clears it.
std::string shown(const std::string& percent, const std::string& name) {
  // The percentage comes in already padded to four columns, so every rewrite for one name has the
  // same width and covers the line before it.
  return "\r" + percent + "% of " + name;
}
// The second carriage return puts the cursor back at the start of the row, so that text written
// next begins there and not after the blanks.
std::string cleared(std::size_t columns) { return "\r" + std::string(columns, ' ') + "\r"; }

struct CopyRun {
  int code = -1;
  std::string console;
  std::string log;
  std::string errors;
  std::vector<std::uint64_t> pieces;
};

struct Copy {
  DriveKind drive = DriveKind::series;
  std::string name = "A.BIN";
  std::uint64_t bytes = 0;
  std::int64_t piece_time = 0;  // of each piece of the copy
  bool terminal = true;
  std::size_t columns = 0;            // the terminal's width; 0: it does not say
  bool written_while_copied = false;  // the copy fails once it has copied everything
};

CopyRun run_copy(const Copy& copy) {
  FakePlatform fake;
  fake.cwd = "/work";
  fake.add_file("/work/" + copy.name, std::string(copy.bytes, 'p'));
  if (copy.drive == DriveKind::series) {
    fake.env["VELM_DRIVE_A"] = "/img/d%d.img";
    fake.add_directory("/img");
  } else {
    fake.add_floppy('A', "/mnt/a", 512, 2847);
    fake.keys = {' '};
  }
  if (copy.written_while_copied) {
    fake.written_while_copied["/work/" + copy.name] = std::string(copy.bytes, 'q');
  }
  fake.error_terminal = copy.terminal;
  fake.error_width = copy.columns;
  fake.piece_nanoseconds = copy.piece_time;
  CopyRun result;
  result.code = run({"velm", "-log:copy.log", copy.name, "a:"}, fake);
  result.console = fake.console;
  result.log = fake.log();
  result.errors = fake.errors;
  result.pieces = fake.copy_pieces;
  return result;
}

TEST(ProgressLine, ShownForACopyThatRunsLongerThanASecond) {
  struct Case {
    const char* name;
    Copy copy;
    std::string errors;
    std::vector<std::uint64_t> pieces;  // for both drives
  };
  const std::vector<Case> cases = {
      {.name = "a quick copy shows nothing",
       .copy = {.bytes = 4 * piece, .piece_time = 200 * millisecond},
       .errors = "",
       .pieces = {piece, piece, piece, piece}},
      {.name = "a copy of a second exactly shows nothing",
       .copy = {.bytes = 2 * piece, .piece_time = 500 * millisecond},
       .errors = "",
       .pieces = {piece, piece}},
      {.name = "after a second, each piece rewrites the line",
       .copy = {.bytes = 4 * piece, .piece_time = 400 * millisecond},
       .errors = shown("  75", "A.BIN") + shown(" 100", "A.BIN") + cleared(14),
       .pieces = {piece, piece, piece, piece}},
      {.name = "the last piece shorter, the percentage rounded down",
       .copy = {.bytes = 100'000, .piece_time = 1100 * millisecond},
       .errors = shown("  65", "A.BIN") + shown(" 100", "A.BIN") + cleared(14),
       .pieces = {piece, 100'000 - piece}},
      {.name = "ten percent and less",
       .copy = {.bytes = 20 * piece, .piece_time = 1001 * millisecond},
       .errors = shown("   5", "A.BIN") + shown("  10", "A.BIN") + shown("  15", "A.BIN") +
                 shown("  20", "A.BIN") + shown("  25", "A.BIN") + shown("  30", "A.BIN") +
                 shown("  35", "A.BIN") + shown("  40", "A.BIN") + shown("  45", "A.BIN") +
                 shown("  50", "A.BIN") + shown("  55", "A.BIN") + shown("  60", "A.BIN") +
                 shown("  65", "A.BIN") + shown("  70", "A.BIN") + shown("  75", "A.BIN") +
                 shown("  80", "A.BIN") + shown("  85", "A.BIN") + shown("  90", "A.BIN") +
                 shown("  95", "A.BIN") + shown(" 100", "A.BIN") + cleared(14),
       .pieces = std::vector<std::uint64_t>(20, piece)},
      {.name = "standard error is no terminal: nothing",
       .copy = {.bytes = 4 * piece, .piece_time = 2000 * millisecond, .terminal = false},
       .errors = "",
       .pieces = {piece, piece, piece, piece}},
      {.name = "an empty file copies no piece",
       .copy = {.bytes = 0, .piece_time = 2000 * millisecond},
       .errors = "",
       .pieces = {}},
      {.name = "the name on the disk, cleared by its characters",
       .copy = {.name = "Größe.bin", .bytes = piece, .piece_time = 1500 * millisecond},
       .errors = shown(" 100", "Größe.bin") + cleared(18),
       .pieces = {piece}},
      // Never the terminal's last column: a line that wraps would be cleared on its last row only.
      {.name = "a name that fills the terminal is cut at its start",
       .copy = {.name = "a-long-name-for-a-narrow-terminal.bin",
                .bytes = piece,
                .piece_time = 1500 * millisecond,
                .columns = 30},
       .errors = shown(" 100", "...rrow-terminal.bin") + cleared(29),
       .pieces = {piece}},
      {.name = "a name one column short of the terminal is shown whole",
       .copy = {.name = "exactly-twenty-one.ab",
                .bytes = piece,
                .piece_time = 1500 * millisecond,
                .columns = 31},
       .errors = shown(" 100", "exactly-twenty-one.ab") + cleared(30),
       .pieces = {piece}},
      {.name = "a terminal that does not say is taken as 80 columns",
       .copy = {.name = std::string(60, 'n') + std::string(30, 'e') + ".bin",
                .bytes = piece,
                .piece_time = 1500 * millisecond},
       .errors = shown(" 100", "..." + std::string(33, 'n') + std::string(30, 'e') + ".bin") +
                 cleared(79),
       .pieces = {piece}},
      {.name = "too narrow for the name: the figure alone",
       .copy = {.bytes = piece, .piece_time = 1500 * millisecond, .columns = 12},
       .errors = "\r 100%" + cleared(5),
       .pieces = {piece}},
      {.name = "too narrow for the figure: nothing",
       .copy = {.bytes = piece, .piece_time = 1500 * millisecond, .columns = 5},
       .errors = "",
       .pieces = {piece}},
      {.name = "a copy that fails clears its line too",
       .copy = {.bytes = 2 * piece, .piece_time = 600 * millisecond, .written_while_copied = true},
       .errors = shown(" 100", "A.BIN") + cleared(14),
       .pieces = {piece, piece}},
  };
  for (const Case& c : cases) {
    for (const DriveKind drive : {DriveKind::series, DriveKind::mounted}) {
      SCOPED_TRACE(std::string(c.name) + (drive == DriveKind::series ? ", image" : ", mounted"));
      Copy copy = c.copy;
      copy.drive = drive;
      const CopyRun watched = run_copy(copy);
      EXPECT_EQ(watched.errors, c.errors);
      EXPECT_EQ(watched.pieces, c.pieces);
      // What the line leaves: the same run without it.
      copy.terminal = false;
      const CopyRun unwatched = run_copy(copy);
      EXPECT_EQ(unwatched.errors, "");
      EXPECT_EQ(watched.code, unwatched.code);
      EXPECT_EQ(watched.console, unwatched.console);
      EXPECT_EQ(watched.log, unwatched.log);
    }
  }
}

// Each copy has its own second: the line of one copy is never the next one's.
TEST(ProgressLine, EachCopyStartsAgain) {
  FakePlatform fake;
  fake.cwd = "/work";
  fake.add_file("/work/A.BIN", std::string(4 * piece, 'a'));
  // B takes 2 * 400 = 800 ms, less than a second. Measured from the start of A, its pieces would
  // end at 2000 and 2400 ms and would show a line.
  fake.add_file("/work/B.BIN", std::string(2 * piece, 'b'));
  fake.env["VELM_DRIVE_A"] = "/img/d%d.img";
  fake.add_directory("/img");
  fake.error_terminal = true;
  fake.piece_nanoseconds = 400 * millisecond;
  EXPECT_EQ(run({"velm", "A.BIN", "B.BIN", "a:"}, fake), 0);
  // Nothing may follow the clearing of A's line, neither a percentage for B nor a second clearing.
  EXPECT_EQ(fake.errors, shown("  75", "A.BIN") + shown(" 100", "A.BIN") + cleared(14));
}

}  // namespace
}  // namespace velm
