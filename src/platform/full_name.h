// The fully qualified name of a path: absolute and lexically normalised.
#pragma once

#include <string>

#include "platform/platform.h"

namespace velm {

struct FullName {
  int error = 0;  // 0, or an errno value when the name cannot be formed
  std::string name;
};

// "." and ".." are resolved by text and symbolic links are kept, so a file
// keeps the name the user gave it.
FullName full_name(Platform& platform, const std::string& path);

// Lexical normalisation of an absolute path.
std::string normalise_absolute(const std::string& path);

}  // namespace velm
