// For the tests of the Linux layer: a fresh directory under /tmp, removed
// with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velm {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    char name[] = "/tmp/velm-test-XXXXXX";
    if (mkdtemp(name) != nullptr) {
      path_ = name;
    }
    EXPECT_FALSE(path_.empty()) << "cannot create a scratch directory";
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file directly, bypassing the code under test.
  std::string write(const std::string& name, const std::string& contents) const {
    const std::string file = *this / name;
    std::ofstream(file, std::ios::binary) << contents;
    return file;
  }

 private:
  std::string path_;
};

// Contents of a file, read directly; "<absent>" when it cannot be opened.
inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return "<absent>";
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velm
