#include "e2e/tree_run.h"

#include <sstream>

#include "support/judges.h"

namespace velm::e2e {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text, char end) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, end);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

void read_directory(const fs::path& root, std::map<std::string, std::string>& files,
                    std::set<std::string>& folders) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      folders.insert(relative);
    } else {
      files[relative] = file_text(entry.path());
    }
  }
}

std::map<std::string, std::string> expect_tree_back(const fs::path& directory,
                                                    const SourceTree& tree) {
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  read_directory(directory, files, folders);
  std::map<std::string, std::string> data;
  for (const auto& [path, contents] : files) {
    if (fs::path(path).filename() != "DESCRIPT.ION") {
      data[path] = contents;
    }
  }
  EXPECT_EQ(data, tree.files);
  for (const std::string& folder : tree.empty_folders) {
    EXPECT_EQ(folders.count(folder), 1u) << folder;
  }
  return files;
}

void TreeRun::write_file_at(const std::string& path, const std::string& contents) const {
  fs::create_directories(fs::path(scratch / path).parent_path());
  scratch.write(path, contents);
}

void TreeRun::write_tree(const SourceTree& tree) const {
  for (const auto& [path, contents] : tree.files) {
    write_file_at(path, contents);
  }
  for (const std::string& folder : tree.empty_folders) {
    fs::create_directories(scratch / folder);
  }
  for (const auto& [folder, lines] : tree.lists) {
    std::string list;
    for (const std::string& line : lines) {
      list += line + "\r\n";
    }
    write_file_at(folder + "/DESCRIPT.ION", list);
  }
}

void TreeRun::restore(const std::string& image, const std::string& into,
                      std::map<std::string, std::string>& files,
                      std::set<std::string>& folders) const {
  const fs::path out = scratch / into;
  fs::create_directories(out);
  const auto copied =
      fat::testing::run_tool("mcopy", {"-s", "-n", "-m", "-i", image, "::*", out.string()});
  ASSERT_EQ(copied.exit_code, 0) << copied.errors;
  read_directory(out, files, folders);
}

}  // namespace velm::e2e
