#include "names/paths.h"

namespace velm {

std::string_view directory_of(std::string_view path) {
  const auto slash = path.rfind('/');
  // The slash stays with the directory, so "/" and "a//" keep theirs and join_path can restore the
  // path exactly.
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string file_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string_view> folder_name_of(std::string_view word) {
  while (word.size() > 1 && word.back() == '/') {
    word.remove_suffix(1);
  }
  const std::string_view name = word.substr(word.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") {
    return std::nullopt;
  }
  return name;
}

std::string join_path(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

}  // namespace velm
