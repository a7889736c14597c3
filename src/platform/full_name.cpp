/*
 * Forms absolute names from text alone, with the current directory put before a relative path.
 * Apart from that directory the platform is not asked, so the path need not exist.
 */
#include "platform/full_name.h"

#include <cerrno>
#include <string_view>
#include <vector>

namespace velm {

std::string normalise_absolute(const std::string& path) {
  // The views point into path, which outlives them. "/a//b/../c" keeps a, drops the empty part,
  // adds and removes b, and gives "/a/c".
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      // At the root ".." has nothing to remove and stays there.
      if (!parts.empty()) {
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string normal;
  for (const auto part : parts) {
    normal += '/';
    normal += part;
  }
  return normal.empty() ? "/" : normal;
}

FullName full_name(Platform& platform, const std::string& path) {
  if (path.empty()) {
    return {ENOENT, {}};
  }
  if (path.front() == '/') {
    return {0, normalise_absolute(path)};
  }
  const std::string cwd = platform.current_directory();
  if (cwd.empty()) {
    return {ENOENT, {}};
  }
  return {0, normalise_absolute(cwd + "/" + path)};
}

}  // namespace velm
