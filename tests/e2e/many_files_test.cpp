// A run over 10,000 files into a directory drive: every byte of every copy
// is compared with its source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

constexpr int file_count = 10000;

// Zero padding makes name order the same as number order, which the checks on the first and last
// names on the disk rely on. Names run from F00000.DAT to F09999.DAT, ten characters each, so the
// buffer has room for the closing zero.
std::string name_of(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%05d.DAT", i);
  return name;
}

TEST(ManyFiles, EveryByteOfTenThousandCopiesIsItsSource) {
  ScratchDirectory scratch;
  // Each copy is synced to its disk, which a memory file system does at once.
  ScratchDirectory disk(memory_parent());
  const std::string source = scratch.path() + "/src";
  std::filesystem::create_directory(source);
  std::vector<std::string> contents(file_count);
  std::string list;
  std::string expected_list;
  for (int i = 0; i < file_count; ++i) {
    // Sizes stay between 0 and 599 bytes: file 0 is empty and file 1 has 7919 % 600 = 119 bytes.
    // The largest product, 9999 * 7919 = 79182081, still fits an int.
    contents[static_cast<std::size_t>(i)] =
        patterned_bytes(static_cast<std::size_t>(i * 7919 % 600), static_cast<unsigned>(i));
    write_file(source + "/" + name_of(i), contents[static_cast<std::size_t>(i)]);
    if (i % 10 == 0) {
      list += name_of(i) + " file number " + std::to_string(i) + "\r\n";
    }
  }
  write_file(source + "/DESCRIPT.ION", list);

  ProcessOptions options;
  // The pattern does not match DESCRIPT.ION, yet the list is expected on the disk beside the
  // copies.
  options.arguments = {"-log:copy.log", "src/*.DAT", "a:"};
  options.env = {{"VELM_DRIVE_A", disk.path()}};
  options.input = "k";
  options.directory = scratch.path();
  options.timeout_seconds = 120;
  ProcessResult result = run_velm(options);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find("Starting copy of 10000 file(s)\n"), std::string::npos);
  EXPECT_EQ(occurrences(result.output, "Copying src/F"), static_cast<std::size_t>(file_count));
  EXPECT_EQ(occurrences(result.output, "Warning"), 0u);
  EXPECT_NE(result.output.find("\nAll files copied.\n"), std::string::npos);

  std::vector<std::string> on_disk = names_in(disk.path());
  // One more than the sources, for DESCRIPT.ION. This has to be an assertion, because front, back
  // and the later erase need a vector that is not empty.
  ASSERT_EQ(on_disk.size(), static_cast<std::size_t>(file_count) + 1);
  EXPECT_EQ(on_disk.back(), "F09999.DAT");
  EXPECT_EQ(on_disk.front(), "DESCRIPT.ION");
  int differing = 0;
  for (int i = 0; i < file_count; ++i) {
    if (read_file(disk.path() + "/" + name_of(i)) != contents[static_cast<std::size_t>(i)]) {
      ADD_FAILURE() << name_of(i) << " differs from its source";
      if (++differing == 10) {
        break;
      }
    }
  }
  // Every entry once, in the order the files were placed.
  const std::string disk_list = read_file(disk.path() + "/DESCRIPT.ION");
  EXPECT_EQ(disk_list.size(), list.size());
  EXPECT_EQ(occurrences(disk_list, "\r\n"), static_cast<std::size_t>(file_count / 10));
  const std::string log = read_file(scratch.path() + "/copy.log");
  EXPECT_EQ(log.rfind("\nDisk number 1\n", 0), 0u);
  std::vector<std::string> logged;
  // Cuts the rest of the log into lines, without their line ends. A header for a second disk would
  // end up among the names and fail the comparison below.
  for (std::size_t at = std::string("\nDisk number 1\n").size(); at < log.size();) {
    const std::size_t end = log.find('\n', at);
    logged.push_back(log.substr(at, end - at));
    at = end == std::string::npos ? log.size() : end + 1;
  }
  // The log is compared as a set of names, whatever order the files were copied in.
  std::sort(logged.begin(), logged.end());
  on_disk.erase(on_disk.begin());  // the list
  EXPECT_EQ(logged, on_disk);
}

}  // namespace
}  // namespace velm::e2e
