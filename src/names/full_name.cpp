/*
 * Turns a path into an absolute one by text alone, without asking the file system. A relative path
 * is put behind the working directory, then its components are kept or dropped as on a stack and
 * written out again, each after a '/'.
 */
#include "names/full_name.h"

#include <cerrno>
#include <string_view>
#include <vector>

namespace velm {

std::string normalise_absolute(std::string_view path) {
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
      // At the root there is nothing left to drop, so "/../main.c" becomes "/main.c".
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
  // With no component left, as for "/..", the result is still the root.
  return normal.empty() ? "/" : normal;
}

Result<std::string> full_name(std::string_view working_directory, std::string_view path) {
  if (path.empty()) {
    return fail(ENOENT);
  }
  if (path.front() == '/') {
    return normalise_absolute(path);
  }
  if (working_directory.empty()) {
    return fail(ENOENT);
  }
  std::string joined(working_directory);
  joined += '/';
  joined += path;
  return normalise_absolute(joined);
}

}  // namespace velm
