// The folders of src/ layer one way: every #include "folder/..." in src/ is
// either of the file's own folder or of a folder below it in this list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velm {
namespace {

// Folder -> the folders it may include besides itself. result/ holds the
// one result type and may be included by every folder.
const std::map<std::string, std::set<std::string>> allowed = {
    {"driver",
     {"command", "sources", "fill", "restore", "report", "drives", "packing", "costs",
      "descriptions", "names", "os", "result"}},
    {"restore", {"report", "drives", "descriptions", "fat", "names", "os", "result"}},
    {"fill",
     {"sources", "report", "drives", "packing", "costs", "descriptions", "names", "os", "result"}},
    {"command", {"sources", "drives", "descriptions", "names", "os", "result"}},
    {"sources", {"report", "drives", "packing", "costs", "descriptions", "names", "os", "result"}},
    {"report", {"drives", "names", "os", "result"}},
    {"drives", {"descriptions", "fat", "packing", "costs", "names", "os", "result"}},
    {"descriptions", {"names", "os", "result"}},
    {"fat", {"costs", "result"}},
    {"packing", {"costs", "result"}},
    {"costs", {}},
    {"names", {"result"}},
    {"os", {"result"}},
    {"result", {}},
};

// One offending include line. A file with several gives one entry for each.
struct Violation {
  std::string file;  // relative to src/
  int line;
  std::string text;
};

// The includes of the files that break the layering. `files` maps a path
// below src/ to its text.
std::vector<Violation> layering_violations(const std::map<std::string, std::string>& files) {
  // Matches only the quoted form, with blanks allowed around the #, so <vector> is passed over.
  // The re delimiter is needed because the pattern itself contains )".
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]*)")re");
  std::vector<Violation> violations;
  for (const auto& [path, text] : files) {
    // A file directly in src/ has no slash, so its whole name becomes the folder; that has no
    // entry in allowed, and its quoted includes are reported.
    const std::string folder = path.substr(0, path.find('/'));
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) {
        continue;
      }
      const std::string target = match[1];
      const auto slash = target.find('/');
      // An include without a folder gives "", which is not one of ours and is let through.
      const std::string target_folder = slash == std::string::npos ? "" : target.substr(0, slash);
      const bool ours = allowed.count(target_folder) != 0;
      // "../driver/run.h" has the folder "..", which is not in allowed, so without this check it
      // would pass as a foreign header.
      const bool climbs = target.find("..") != std::string::npos;
      const auto rules = allowed.find(folder);
      const bool permitted =
          !climbs && (!ours || target_folder == folder ||
                      (rules != allowed.end() && rules->second.count(target_folder) != 0));
      // A folder missing from allowed fails even for includes that are otherwise permitted, so a
      // new folder must be given its rules first.
      if (!permitted || rules == allowed.end()) {
        violations.push_back({path, number, line});
      }
    }
  }
  return violations;
}

std::map<std::string, std::string> source_tree() {
  const std::filesystem::path root = VELM_SOURCE_DIR "/src";
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
      std::ifstream in(entry.path());
      // The path is made relative and written with forward slashes, because layering_violations
      // takes the folder from the part before the first '/'.
      files[std::filesystem::relative(entry.path(), root).generic_string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return files;
}

TEST(IncludeLayers, EveryIncludeInSrcPointsDown) {
  const std::map<std::string, std::string> files = source_tree();
  // With no files there would be no violations and the test would pass without checking anything.
  ASSERT_GT(files.size(), 20u);
  for (const Violation& violation : layering_violations(files)) {
    ADD_FAILURE() << "src/" << violation.file << ":" << violation.line << ": " << violation.text;
  }
}

TEST(IncludeLayers, AWrongIncludeIsNamed) {
  const std::map<std::string, std::string> files = {
      {"packing/selection.cpp",
       "#include \"packing/selection.h\"\n#include <vector>\n"
       "#include \"os/platform.h\"\n"},
      {"os/linux_io.cpp", "#include \"os/linux_io.h\"\n#include \"../driver/run.h\"\n"},
      {"drives/image.cpp", "#include \"fat/volume.h\"\n#include \"driver/messages.h\"\n"},
      {"names/paths_test.cpp", "#include \"names/paths.h\"\n#include \"fake_platform.h\"\n"},
      {"newfolder/x.cpp", "#include \"names/paths.h\"\n"},
  };
  const std::vector<Violation> found = layering_violations(files);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].file, "drives/image.cpp");
  EXPECT_EQ(found[0].line, 2);
  EXPECT_EQ(found[1].file, "newfolder/x.cpp");
  EXPECT_EQ(found[2].file, "os/linux_io.cpp");
  EXPECT_EQ(found[2].line, 2);
  EXPECT_EQ(found[3].file, "packing/selection.cpp");
  EXPECT_EQ(found[3].line, 3);
}

}  // namespace
}  // namespace velm
