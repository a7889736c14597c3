// A dry run against the real series it plans: for the same files and
// format, the plan's log is byte for byte the series' log, and its console
// differs only in the lines that say what would be done.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/velm_process.h"
#include "support/expected_texts.h"

namespace velm::e2e {
namespace {

// The console of a dry run as the series onto new images would print it.
std::string as_series(std::string planned, const std::string& image_pattern) {
  static const std::regex planned_disk(R"(\nDisk (\d+): simulated \d+ KB floppy\n)");
  std::string series;
  // The iterators point into planned, this function's own copy, which stays unchanged while the
  // loop runs.
  auto begin = planned.cbegin();
  std::smatch match;
  while (std::regex_search(begin, planned.cend(), match, planned_disk)) {
    series.append(begin, match[0].first);
    std::string image = image_pattern;
    // The pattern must hold a %d: without one, find gives npos and replace throws. For disk 2,
    // d%d.img becomes d2.img.
    image.replace(image.find("%d"), 2, match[1].str());
    series += expected::disk_image(std::stoll(match[1].str()), image);
    // The match includes the newlines on both sides, so the text put in its place has to bring its
    // own.
    begin = match[0].second;
  }
  series.append(begin, planned.cend());
  series = std::regex_replace(series, std::regex("\nWould copy "), "\nCopying ");
  series = std::regex_replace(series, std::regex("\nAll files would be copied.\n"),
                              "\nAll files copied.\n");
  // A series prints no such count, so the line is dropped together with the newline before it.
  return std::regex_replace(series, std::regex("\nDisks needed: \\d+\n$"), "");
}

// Source files: name -> contents (DESCRIPT.ION among them).
using Sources = std::vector<std::pair<std::string, std::string>>;

Sources many_sizes_with_descriptions() {
  Sources files;
  std::string list;
  for (std::size_t i = 0; i < 60; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DAT";
    // Sizes climb by 15,013 bytes and wrap at 300,000: file 0 is empty, file 19 has 285,247 bytes,
    // file 20 has 260. Together they make 8,573,010 bytes, too much for eleven 720 KB disks.
    files.emplace_back(name, patterned_bytes(i * 15013 % 300'000, static_cast<unsigned>(i)));
    list += name + " file number " + std::to_string(i) + "\r\n";
  }
  files.emplace_back("DESCRIPT.ION", list);
  return files;
}

Sources enough_small_files_to_fill_a_root() {
  Sources files;
  std::string list;
  for (std::size_t i = 0; i < 300; ++i) {
    const std::string name = "S" + std::to_string(i) + ".TXT";
    // At 20 to 319 bytes each file takes one 512-byte cluster, so 300 of them leave a 1.44 MB disk
    // mostly empty; its 224 root directory entries run out first.
    files.emplace_back(name, patterned_bytes(20 + i, static_cast<unsigned>(i)));
    if (i % 3 == 0) {
      list += name + " small one\r\n";
    }
  }
  files.emplace_back("DESCRIPT.ION", list);
  return files;
}

Sources long_names_with_entries() {
  Sources files;
  std::string list;
  for (std::size_t i = 0; i < 120; ++i) {
    // These names have 37 to 39 characters, which FAT keeps in three long-name entries beside the
    // short one. The 120 files need 480 entries, and a 720 KB root has 112.
    const std::string name = "A rather long file name, number " + std::to_string(i) + ".txt";
    files.emplace_back(name, patterned_bytes(500 + i * 97, static_cast<unsigned>(i)));
    list += "\"" + name + "\" entry " + std::to_string(i) + "\r\n";
  }
  files.emplace_back("DESCRIPT.ION", list);
  return files;
}

Sources a_file_too_large_for_360() {
  // HUGE.BIN exceeds the 368,640 bytes of a whole 360 KB disk, while the other two fit on one
  // together. Its list entry checks that plan and series treat the description of an uncopied file
  // alike.
  return {{"SMALL.TXT", patterned_bytes(1000, 1)},
          {"MIDDLE.BIN", patterned_bytes(200'000, 2)},
          {"HUGE.BIN", patterned_bytes(400'000, 3)},
          {"DESCRIPT.ION", "SMALL.TXT small\r\nHUGE.BIN too big\r\n"}};
}

class DryRun : public ImageRun {};

TEST_F(DryRun, PlansWhatTheSeriesDoes) {
  struct Case {
    const char* name;
    unsigned kb = 720;
    Sources sources{};
    int exit_code = 0;
  };
  const std::vector<Case> cases = {
      {.name = "files of many sizes with descriptions", .sources = many_sizes_with_descriptions()},
      {.name = "a full root directory ends a disk",
       .kb = 1440,
       .sources = enough_small_files_to_fill_a_root()},
      {.name = "long names with entries", .sources = long_names_with_entries()},
      {.name = "a file too large for the format",
       .kb = 360,
       .sources = a_file_too_large_for_360(),
       .exit_code = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Images and logs of the case before would otherwise still be there, and the check that the
    // plan makes no d1.img would fail.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      std::filesystem::remove_all(entry.path());
    }
    for (const auto& [name, contents] : c.sources) {
      source_file(name, contents);
    }
    const std::string format = "--format=" + std::to_string(c.kb);
    const ProcessResult planned =
        run_velm(options({format, "--dry-run", "-log:copy.log", "src/*", "a:"}, "d%d.img"));
    ASSERT_FALSE(planned.timed_out);
    EXPECT_EQ(planned.exit_code, c.exit_code);
    EXPECT_FALSE(exists(path("d1.img")));
    const std::string plan = log();
    // With the plan's log gone, the comparison below cannot pass by reading that same log twice.
    std::filesystem::remove(path("copy.log"));
    const ProcessResult written =
        run_velm(options({format, "-log:copy.log", "src/*", "a:"}, "d%d.img"));
    ASSERT_FALSE(written.timed_out);
    EXPECT_EQ(written.exit_code, c.exit_code);
    EXPECT_EQ(plan, log());
    EXPECT_EQ(as_series(planned.output, "d%d.img"), written.output);
    EXPECT_EQ(planned.errors, "");
    // The count comes from the real series' log, so the plan's figure is held against disks that
    // were written.
    const std::size_t disks = disks_in_log(log()).size();
    EXPECT_NE(planned.output.find("\nDisks needed: " + std::to_string(disks) + "\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace velm::e2e
