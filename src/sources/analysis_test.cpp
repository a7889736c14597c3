#include "sources/analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/expected_texts.h"
#include "support/failing_allocations.h"
#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace expected;

// The analysis as a run makes it: the analyzing message once it starts, then what it tells,
// then the format advice.
Sources analysed_as_run(FakePlatform& fake, const std::vector<std::string>& paths) {
  Sources sources = analyse_files(fake, paths,
                                  {.working_directory = fake.current_directory(),
                                   .started = [&] { fake.write_console(messages::analyzing()); }});
  fake.write_console(analysis_text(sources));
  if (const std::optional<messages::FloppyFormat> format = format_needed(sources.table)) {
    fake.write_console(messages::format_needed(*format));
  }
  return sources;
}

FileTable analysed(FakePlatform& fake, const std::vector<std::string>& paths) {
  Sources sources = analysed_as_run(fake, paths);
  for (std::size_t row = 0; row < paths.size(); ++row) {
    EXPECT_EQ(sources.source_path(row), paths[row]);
  }
  return std::move(sources.table);
}

// A file of `size` bytes without storing them.
void add_sized_file(FakePlatform& fake, const std::string& path, std::uint64_t size) {
  fake.add_file(path, "");
  fake.reported_sizes[fake.absolute(path)] = size;
}

TEST(AnalyseFiles, UnitsAndFloppyClassAtTheBoundaries) {
  struct Case {
    std::uint64_t bytes;
    std::int64_t kb_units;
    std::int64_t sector_units;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, ""},
      {1, 1, 1, ""},
      {512, 1, 1, ""},
      {513, 1, 2, ""},
      {1024, 1, 2, ""},
      {1025, 2, 3, ""},
      {362496, 354, 708, ""},
      {362497, 355, 709, dd_35},
      {730112, 713, 1426, dd_35},
      {730113, 714, 1427, hd_525},
      {1213952, 1186, 2371, hd_525},
      {1213953, 1186, 2372, hd_35},
      {1457664, 1424, 2847, hd_35},
      {1457665, 1424, 2848, ed_35},
      {std::uint64_t{1} << 32, 4194304, 8388608, ed_35},
      {(std::uint64_t{5} << 30) + 1, 5242881, 10485761, ed_35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FakePlatform fake;
    add_sized_file(fake, "/src/F.DAT", c.bytes);
    const FileTable table = analysed(fake, {"/src/F.DAT"});
    EXPECT_EQ(table.kb_units[0], c.kb_units);
    EXPECT_EQ(table.sector_units[0], c.sector_units);
    EXPECT_EQ(fake.console, analyzing + c.warning);
    EXPECT_EQ(table.waiting, 1);
  }
}

TEST(AnalyseFiles, SizesFromTheFileContents) {
  FakePlatform fake;
  fake.add_file("/src/MAIN.C", std::string(3000, 'c'));
  const FileTable table = analysed(fake, {"/src/MAIN.C"});
  EXPECT_EQ(table.kb_units[0], 3);
  EXPECT_EQ(table.sector_units[0], 6);
}

TEST(AnalyseFiles, OnlyTheMostDemandingWarning) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> sizes;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"DD, HD 5.25 and ED", {400000, 800000, 1500000}, ed_35},
      {"ED first", {1500000, 400000}, ed_35},
      {"DD and HD 3.5", {400000, 1300000, 100}, hd_35},
      {"DD and HD 5.25", {800000, 400000}, hd_525},
      {"two DD", {400000, 500000}, dd_35},
      {"none", {100, 362496}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      paths.push_back("/src/F" + std::to_string(i) + ".DAT");
      add_sized_file(fake, paths.back(), c.sizes[i]);
    }
    analysed(fake, paths);
    EXPECT_EQ(fake.console, analyzing + c.warning);
  }
}

TEST(AnalyseFiles, FilesNotFound) {
  FakePlatform fake;
  fake.add_file("/src/OK.C", std::string(2000, 'o'));
  fake.add_file("/src/.hidden", std::string(400000, 'h'));
  fake.add_file("/src/DESCRIPT.ION", ".hidden x\nOK.C fine\n");
  fake.add_file("/src/sub/descript.ion", "");
  fake.add_directory("/src/dir");
  const std::vector<std::string> paths = {"/src/missing.c",    "/src/dir",
                                          "/src/.hidden",      "/src/OK.C",
                                          "/src/DESCRIPT.ION", "/src/sub/descript.ion"};
  const FileTable table = analysed(fake, paths);
  for (std::size_t row = 0; row < paths.size(); ++row) {
    SCOPED_TRACE(paths[row]);
    const bool found = paths[row] == "/src/OK.C";
    EXPECT_EQ(table.kb_units[row], found ? 2 : -1);
    EXPECT_EQ(table.sector_units[row], found ? 4 : -1);
    EXPECT_EQ(table.descriptions[row].description, found ? "OK.C fine" : "");
    EXPECT_EQ(table.descriptions[row].description_length, found ? 10 : 0);
  }
  EXPECT_EQ(table.waiting, 1);
  // Each word that yields no file is named with the reason. The hidden file
  // is big enough for a format warning, but it is not a file of the run.
  EXPECT_EQ(fake.console, analyzing + "Warning: /src/missing.c not found.\n" +
                              "Warning: /src/dir is a directory: not copied without -r.\n" +
                              "Warning: /src/.hidden is hidden: not copied.\n" +
                              "Warning: /src/DESCRIPT.ION is a description list: its lines go "
                              "with their files.\n" +
                              "Warning: /src/sub/descript.ion is a description list: its lines go "
                              "with their files.\n");
}

TEST(AnalyseFiles, Descriptions) {
  FakePlatform fake;
  fake.add_file("/src/MAIN.C", std::string(3000, 'm'));
  fake.add_file("/src/UTIL.C", "u");
  fake.add_file("/src/DESCRIPT.ION", "MAIN.C the main file\r\nDATA.C mentions UTIL.C\r\n");
  fake.add_file("/bare/X.C", "x");
  const FileTable table =
      analysed(fake, {"/src/MAIN.C", "/src/UTIL.C", "/bare/X.C", "/src/MAIN.C"});
  const auto& rows = table.descriptions;
  EXPECT_EQ(rows[0].description, "MAIN.C the main file");
  EXPECT_EQ(rows[0].description_length, 21);
  EXPECT_EQ(rows[1].description, "");
  EXPECT_EQ(rows[1].description_length, 0);
  EXPECT_EQ(rows[2].description, "");
  EXPECT_EQ(rows[2].description_length, 0);
  // The same file named twice: the later naming is dropped.
  EXPECT_EQ(rows[3].description, "");
  EXPECT_EQ(rows[3].description_length, 0);
  EXPECT_EQ(table.kb_units[3], -1);
  EXPECT_EQ(table.waiting, 3);
}

// The same file (device and inode) under the same name on the disk is one
// row: the later namings are dropped, neither counted nor described.
TEST(AnalyseFiles, TheSameFileNamedTwice) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::vector<bool> kept;
  };
  const std::vector<Case> cases = {
      {.name = "the same path twice", .paths = {"/src/A.C", "/src/A.C"}, .kept = {true, false}},
      {.name = "two spellings of one path",
       .paths = {"/src/A.C", "/src/../src/./A.C"},
       .kept = {true, false}},
      {.name = "relative and absolute", .paths = {"/home/user/B.C", "B.C"}, .kept = {true, false}},
      {.name = "the first naming is kept",
       .paths = {"/src/OTHER.C", "/src/A.C", "/src/OTHER.C", "/src/A.C", "/src/A.C"},
       .kept = {true, true, false, false, false}},
      {.name = "a linked directory, the same name",
       .paths = {"/src/A.C", "/alias/A.C"},
       .kept = {true, false}},
      {.name = "two files of one name", .paths = {"/src/A.C", "/other/A.C"}, .kept = {true, true}},
      {.name = "one file under two names",
       .paths = {"/src/A.C", "/src/LINK.C"},
       .kept = {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/src/A.C", "a");
    fake.add_file("/src/OTHER.C", "o");
    fake.add_file("/other/A.C", "another a");
    fake.add_file("/home/user/B.C", "b");
    fake.links["/src/LINK.C"] = "/src/A.C";
    fake.links["/alias"] = "/src";
    fake.add_file("/src/DESCRIPT.ION", "A.C the a\r\nLINK.C the link\r\nOTHER.C other\r\n");
    const FileTable table = analysed(fake, c.paths);
    std::int64_t kept = 0;
    for (std::size_t row = 0; row < c.paths.size(); ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(table.is_waiting(row), c.kept[row]);
      kept += c.kept[row] ? 1 : 0;
      if (!c.kept[row]) {
        EXPECT_EQ(table.descriptions[row].description_length, 0);
      }
    }
    EXPECT_EQ(table.waiting, kept);
    EXPECT_EQ(fake.console, analyzing);
  }
}

// Files measured a block at a time, half on a second thread, give the table of one at a time.
TEST(AnalyseFiles, ManyFilesMeasuredAtOnceAsOneAtATime) {
  // Enough for a second thread, and more than a block; runs of paths in one directory broken by
  // others, names never distributed, what is no file, links.
  FakePlatform fake;
  std::vector<std::string> paths;
  for (int i = 0; i < 9000; ++i) {
    const std::string directory = i % 500 < 300 ? "/src/" : (i % 7 == 0 ? "" : "/other/");
    const std::string name = i % 97 == 0   ? ".hidden" + std::to_string(i)
                             : i % 89 == 0 ? "DESCRIPT.ION"
                                           : "F" + std::to_string(i) + ".DAT";
    paths.push_back(directory + name);
    if (i % 13 == 0) {
      continue;  // names nothing
    }
    if (i % 31 == 0) {
      fake.add_directory(fake.absolute(paths.back()));
    } else if (i % 37 == 0) {
      fake.links[fake.absolute(paths.back())] = "/src/F1.DAT";
    } else {
      add_sized_file(fake, paths.back(), 100 + i);
    }
  }
  const FileTable one_at_a_time = analyse_files(fake, paths).table;
  for (const bool beside_first : {false, true}) {
    fake.beside_first = beside_first;
    AnalysisSettings settings;
    settings.threads = &fake;
    const FileTable at_once = analyse_files(fake, paths, settings).table;
    EXPECT_EQ(at_once.bytes, one_at_a_time.bytes);
    EXPECT_EQ(at_once.kb_units, one_at_a_time.kb_units);
    EXPECT_EQ(at_once.identities, one_at_a_time.identities);
    EXPECT_EQ(at_once.waiting, one_at_a_time.waiting);
  }
  EXPECT_GT(one_at_a_time.waiting, 7000);
}

// Every word that yields no file is named once, in order, typed or from a
// list alike; a repeated naming of a file is no such word.
TEST(AnalyseFiles, WordsThatYieldNothing) {
  FakePlatform fake;
  fake.add_file("/src/A.C", "a");
  fake.add_file("/src/.hidden", "h");
  fake.add_directory("/src/dir");
  fake.add_fifo("/src/fifo");
  const std::vector<std::string> paths = {
      "/src/typed-missing.c", "/src/A.C", "/src/missing.c",    "/src/dir", "/src/fifo",
      "/src/.hidden",         "/src/A.C", "/src/gone\x1b[2J.c"};
  const Sources analysis = analysed_as_run(fake, paths);
  EXPECT_EQ(analysis.table.waiting, 1);
  EXPECT_EQ(analysis.unused_words, 6u);
  EXPECT_EQ(analysis.warnings[3].path, "/src/fifo");
  EXPECT_EQ(analysis.warnings[3].reason, UnusedReason::not_regular);
  EXPECT_EQ(fake.console, analyzing + "Warning: /src/typed-missing.c not found.\n" +
                              "Warning: /src/missing.c not found.\n" +
                              "Warning: /src/dir is a directory: not copied without -r.\n" +
                              "Warning: /src/fifo is not a regular file: not copied.\n" +
                              "Warning: /src/.hidden is hidden: not copied.\n" +
                              "Warning: /src/gone?[2J.c not found.\n");
}

// The analysis prints nothing itself: the run says what it tells, and the
// format advice once the pieces are cut.
TEST(AnalyseFiles, MessagesTheRunMayTakeOver) {
  FakePlatform fake;
  add_sized_file(fake, "/src/BIG.DAT", 2000000);
  const Sources analysis = analyse_files(fake, {"/src/BIG.DAT"});
  EXPECT_EQ(analysis.table.waiting, 1);
  EXPECT_EQ(fake.console, "");
}

// Where the run reads sources from: each path word's directory, once.
TEST(AnalyseFiles, SourceDirectories) {
  EXPECT_EQ(source_directories_of({"a.c", "src/b.c", "/abs/c.c", "src/d.c", "e.c", "src/"}),
            (std::vector<std::string>{"", "src/", "/abs/"}));
}

TEST(AnalyseFiles, LongEntryKeptWhole) {
  FakePlatform fake;
  const std::string entry = "LONG.TXT " + std::string(441, 'd');
  fake.add_file("/src/LONG.TXT", "l");
  fake.add_file("/src/DESCRIPT.ION", entry + "\n");
  const FileTable table = analysed(fake, {"/src/LONG.TXT"});
  EXPECT_EQ(table.descriptions[0].description, entry);
  EXPECT_EQ(table.descriptions[0].description_length, 451);
}

// The table's arrays are made in this order, each of rows elements; the first that cannot be
// made is told in its own words, and nothing goes on.
TEST(AnalyseFiles, MemoryFullForTheTable) {
  constexpr std::size_t rows = 7777;
  struct Case {
    const char* name;
    std::size_t bytes;  // of the array that fails
    int nth;            // of the arrays of that size
    std::string console;
  };
  const std::vector<Case> cases = {
      {"kb_units", rows * sizeof(std::int64_t), 1, "\nSorry! Memory full.\n"},
      {"sector_units", rows * sizeof(std::int64_t), 2, "\nSorry Memory full.\n"},
      {"descriptions", rows * sizeof(Description), 1, "\nSorry Memory full.\n"},
      {"bytes", rows * sizeof(std::uint64_t), 3, "\nSorry Memory full.\n"},
      {"identities", rows * sizeof(FileIdentity), 1, "\nSorry Memory full.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("/src/A.C", "a");
    const std::vector<std::string> paths(rows, "/src/A.C");
    std::optional<bool> made;
    try {
      const FailingAllocations failing(c.bytes, c.nth);
      made = analyse_files(fake, paths).table.rows() == rows;
    } catch (const MemoryFull& full) {
      fake.write_console(full.first_array ? messages::memory_full()
                                          : messages::memory_full_later());
    }
    EXPECT_FALSE(made);
    EXPECT_EQ(fake.console, c.console);
  }
}

}  // namespace
}  // namespace velm
