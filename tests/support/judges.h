// For the tests: the programs of dosfstools and mtools that judge our images,
// run on an image written to a scratch file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace velm::fat::testing {

struct ToolRun {
  int exit_code = -1;  // -1 when the program did not run or did not exit normally
  std::string output;
  std::string errors;
};

// The full path of a program on PATH or in an sbin directory; "" when absent.
std::string find_tool(const std::string& name);
// Runs the program with these arguments in a UTF-8 locale, its input
// /dev/null, and collects what it prints.
ToolRun run_tool(const std::string& name, const std::vector<std::string>& arguments);

void save_image(const std::string& path, std::span<const std::uint8_t> image);
std::vector<std::uint8_t> load_image(const std::string& path);

// fsck.fat -n on the image file: its report, exit code 0 when clean.
ToolRun check_image(const std::string& path);
// The lines of a report of fsck.fat that say something, all but its banner,
// its summary and empty lines: none for a sound disk (fsck.fat -n exits
// with 0 after some faults it does not mend).
std::vector<std::string> fsck_reports(const ToolRun& fsck);
// The names mdir -b lists in the root, long names where there are, sorted.
std::vector<std::string> root_names(const std::string& path);
// A file of the root copied out with mcopy; nothing when it fails.
std::optional<std::string> copy_out(const std::string& path, const std::string& name);
// What minfo says of the image file, "sectors per track" -> "18", "disk type"
// -> "FAT12   " and so on; from the device section and the boot sector
// section, the later one winning.
std::map<std::string, std::string> minfo_fields(const std::string& path);

// The image file passes fsck.fat -n, minfo reads its geometry, mdir lists
// exactly these names in its root and mcopy gives back each file byte for
// byte.
::testing::AssertionResult holds_exactly(const std::string& path,
                                         const std::map<std::string, std::string>& files);
// The same of an image in memory, written to a scratch file.
::testing::AssertionResult holds_exactly(std::span<const std::uint8_t> image,
                                         const std::map<std::string, std::string>& files);

// Every path mdir -/ lists, folders with a final '/', sorted.
std::vector<std::string> tree_names(const std::string& path);
// A tree of folders and files: file paths from the root -> contents; and
// the folders, each with every folder above it (a folder that holds a file
// need not be named).
struct Tree {
  std::map<std::string, std::string> files = {};
  std::set<std::string> folders = {};
};
// The image passes fsck.fat -n, mdir -/ lists exactly the tree, and
// `mcopy -s -i image ::* dir` gives back every file byte for byte at its
// path and every folder, the empty ones too.
::testing::AssertionResult holds_tree(std::span<const std::uint8_t> image, const Tree& tree);

// Tests that need the judges skip when one is missing.
class JudgedTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace velm::fat::testing
