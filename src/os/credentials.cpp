#include "os/credentials.h"

#include <unistd.h>

#include <algorithm>

namespace velm {

Credentials::Credentials() : user_(geteuid()), group_(getegid()) {
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    groups_.resize(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups_.data());
    groups_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
}

bool Credentials::may_read(const struct stat& info) const {
  if (user_ == 0) {
    return true;
  }
  if (info.st_uid == user_) {
    return (info.st_mode & S_IRUSR) != 0;
  }
  if (info.st_gid == group_ ||
      std::find(groups_.begin(), groups_.end(), info.st_gid) != groups_.end()) {
    return (info.st_mode & S_IRGRP) != 0;
  }
  return (info.st_mode & S_IROTH) != 0;
}

}  // namespace velm
