// Splitting a path word into drive, directory, base name and extension,
// and joining such parts again.
#pragma once

#include <string>
#include <string_view>

namespace velm {

struct PathParts {
  std::string drive;      // letter and colon, or ""
  std::string directory;  // up to and including the last '\' or '/', or ""
  std::string base;       // last component up to its last dot
  std::string extension;  // from the last dot of the last component, dot included, or ""
};

PathParts split_path(std::string_view path);
// Adds a backslash after a directory that lacks a separator and a dot
// before an extension that lacks one.
std::string join_path(const PathParts& parts);

// Base name and extension of a path: the name a file gets on the disk.
std::string file_name_of(std::string_view path);

}  // namespace velm
