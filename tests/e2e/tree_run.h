// Source trees written into the scratch directory for the end-to-end runs
// with -r, and what mcopy -s gives back of an image.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/image_run.h"

namespace velm::e2e {

// A source tree: file paths below the scratch directory -> contents, the
// folders that hold nothing, and the description lists (folder -> lines).
struct SourceTree {
  std::map<std::string, std::string> files;
  std::set<std::string> empty_folders;
  std::map<std::string, std::vector<std::string>> lists;
};

// The lines of a text that are not empty, a CR before their end dropped.
std::vector<std::string> lines_of(const std::string& text, char end = '\n');

// The files below a directory (relative paths -> contents) and its folders.
void read_directory(const std::filesystem::path& root, std::map<std::string, std::string>& files,
                    std::set<std::string>& folders);

// Expects the files below `directory`, its description lists left out, to be the tree's files,
// and every empty folder of the tree there; returns every file below it, lists too.
std::map<std::string, std::string> expect_tree_back(const std::filesystem::path& directory,
                                                    const SourceTree& tree);

class TreeRun : public ImageRun {
 protected:
  // Writes the file below the scratch directory, its folders made.
  void write_file_at(const std::string& path, const std::string& contents) const;
  // The tree's files, empty folders and lists (CR LF lines).
  void write_tree(const SourceTree& tree) const;
  // mcopy -s of the whole image into `into` below the scratch directory; what it holds there.
  void restore(const std::string& image, const std::string& into,
               std::map<std::string, std::string>& files, std::set<std::string>& folders) const;
};

}  // namespace velm::e2e
