// Matching a name against a pattern of the command line.
#pragma once

#include <string_view>

namespace velm {

// '*' matches any run of characters, '?' any one character; nothing else is special.
bool matches_pattern(std::string_view pattern, std::string_view name);

}  // namespace velm
