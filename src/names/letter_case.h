// Letter case of the fixed ASCII names velm compares (DESCRIPT.ION, drive words).
#pragma once

#include <string>
#include <string_view>

namespace velm {

// ASCII letters only: the names compared this way are fixed ASCII names.
bool equals_ignoring_case(std::string_view a, std::string_view b);

// The name with its ASCII letters in lower case.
std::string ascii_lower_case(std::string_view name);

}  // namespace velm
