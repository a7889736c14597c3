// Splitting a path into directory, base name and extension, and joining
// such parts again. On Linux '/' alone separates directories: a backslash or
// a colon is a character of a name like any other.
#pragma once

#include <string>
#include <string_view>

namespace velm {

struct PathParts {
  std::string directory;  // up to and including the last '/', or ""
  std::string base;       // last component up to its last dot
  std::string extension;  // from the last dot of the last component, dot included, or ""
};

PathParts split_path(std::string_view path);
// Adds a slash after a directory that lacks one and a dot before an
// extension that lacks one.
std::string join_path(const PathParts& parts);

// Base name and extension of a path: the name a file gets on the disk.
std::string file_name_of(std::string_view path);

}  // namespace velm
