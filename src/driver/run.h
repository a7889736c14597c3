#pragma once

#include <string>
#include <vector>

#include "os/platform.h"

namespace velm {

// The whole program: from the command words as the shell passed them to
// the exit code.
int run(const std::vector<std::string>& given, Platform& platform);

}  // namespace velm
