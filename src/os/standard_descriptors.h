// Descriptors 0, 1 and 2 as the program expects them.
#pragma once

#include "result/result.h"

namespace velm {

// Opens /dev/null as each of standard input, output and error that is
// closed, so that no file opened later takes its number (a copy log on
// descriptor 1 would receive the console text). To be called before
// anything else opens a file; errno when /dev/null cannot be opened.
Status open_closed_standard_descriptors();

}  // namespace velm
