#include "names/paths.h"

namespace velm {

PathParts split_path(std::string_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  const auto slash = path.find_last_of("\\/");
  std::string_view name = path;
  if (slash != std::string_view::npos) {
    parts.directory = std::string(path.substr(0, slash + 1));
    name = path.substr(slash + 1);
  }
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    parts.base = std::string(name);
  } else {
    parts.base = std::string(name.substr(0, dot));
    parts.extension = std::string(name.substr(dot));
  }
  return parts;
}

std::string join_path(const PathParts& parts) {
  std::string path = parts.drive + parts.directory;
  if (!parts.directory.empty() && parts.directory.back() != '\\' && parts.directory.back() != '/') {
    path += '\\';
  }
  path += parts.base;
  if (!parts.extension.empty() && parts.extension.front() != '.') {
    path += '.';
  }
  path += parts.extension;
  return path;
}

std::string file_name_of(std::string_view path) {
  const PathParts parts = split_path(path);
  return parts.base + parts.extension;
}

}  // namespace velm
