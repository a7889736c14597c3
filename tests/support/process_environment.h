// For the tests that change what the process sees: its working directory,
// its environment, a block device node.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/scratch_directory.h"

namespace velm {

// Runs a test step in another working directory and comes back.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path)
      : old_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() {
    EXPECT_EQ(fchdir(old_), 0);
    close(old_);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  int old_;
};

// Sets an environment variable for the test and puts the old value back.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Some block device node: one from /dev, else one made in dir; "" when
// neither can be had.
inline std::string find_block_device(const ScratchDirectory& dir) {
  if (DIR* stream = opendir("/dev")) {
    std::string found;
    while (const dirent* entry = readdir(stream)) {
      struct stat info {};
      const std::string path = std::string("/dev/") + entry->d_name;
      if (lstat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
        found = path;
        break;
      }
    }
    closedir(stream);
    if (!found.empty()) {
      return found;
    }
  }
  const std::string made = dir / "blockdev";
  return mknod(made.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0 ? made : std::string();
}

}  // namespace velm
