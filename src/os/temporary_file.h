// The file a copy writes before it becomes the target: removed unless it
// replaced its target, whether the copy fails, an exception ends it or a
// handled signal ends the process. It is held under an exclusive lock
// (flock) from its making until it has its target's name, so that one a
// killed run left (SIGKILL, power loss) is told from a live one by its lock
// (see left_temporaries.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "os/unique_fd.h"
#include "result/result.h"

namespace velm {

// True for the hidden names TemporaryFile gives: ".velm-" and 8 letters or
// digits, as no other program names its files.
bool is_temporary_name(std::string_view name);

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates a file no other file in directory ("" or ending in '/') has the
  // name of, write-only with mode less umask, locked. Hidden by a leading
  // dot (a name is_temporary_name takes); on a file system that takes only
  // 8.3 names without one (msdos) it is VELMxxxx.TMP instead. errno when it
  // cannot be created.
  Status create(const std::string& directory, mode_t mode);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

  // Renames the file over target, then closes it (its lock goes with it);
  // errno on failure, and the file goes with this object.
  Status replace(const std::string& target);

 private:
  void remove();

  UniqueFd fd_;
  std::string path_;
  bool registered_ = false;
};

}  // namespace velm
