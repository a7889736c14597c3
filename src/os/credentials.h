// Whose files this process may read, as the mode bits of a file say: its
// effective user and groups, read once.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

namespace velm {

class Credentials {
 public:
  // The process's, as they are now.
  Credentials();
  // True when the file's mode lets this process open it for reading (root may read any).
  // Access lists and security modules are not looked at: an open can still be refused.
  bool may_read(const struct stat& info) const;

 private:
  uid_t user_ = 0;
  gid_t group_ = 0;
  std::vector<gid_t> groups_;
};

}  // namespace velm
