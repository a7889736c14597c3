// The fully qualified name of a path: absolute and lexically normalised.
#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace velm {

// "." and ".." are resolved by text and symbolic links are kept, so a file
// keeps the name the user gave it. ENOENT for an empty path, or a relative
// one when the working directory is not known ("").
Result<std::string> full_name(std::string_view working_directory, std::string_view path);

// Lexical normalisation of an absolute path.
std::string normalise_absolute(std::string_view path);

}  // namespace velm
