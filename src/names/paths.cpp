#include "names/paths.h"

namespace velm {

PathParts split_path(std::string_view path) {
  PathParts parts;
  const auto slash = path.rfind('/');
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
  std::string path = parts.directory;
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += parts.base;
  if (!parts.extension.empty() && parts.extension.front() != '.') {
    path += '.';
  }
  path += parts.extension;
  return path;
}

std::string file_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace velm
