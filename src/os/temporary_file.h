// The file a copy writes before it becomes the target: removed unless it
// replaced its target, whether the copy fails, an exception ends it or a
// handled signal ends the process.
#pragma once

#include <sys/types.h>

#include <string>

#include "os/unique_fd.h"
#include "result/result.h"

namespace velm {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates a file no other file in directory ("" or ending in '/') has the
  // name of, write-only with mode less umask. Hidden by a leading dot; on a
  // file system that takes only 8.3 names without one (msdos) it is
  // VELMxxxx.TMP instead. errno when it cannot be created.
  Status create(const std::string& directory, mode_t mode);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

  // Closes the file and renames it over target; errno on failure, and the
  // file goes with this object.
  Status replace(const std::string& target);

 private:
  void remove();

  UniqueFd fd_;
  std::string path_;
  bool registered_ = false;
};

}  // namespace velm
