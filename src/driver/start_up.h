// The start of the run: banner, usage text and the copy log.
#pragma once

#include <optional>

#include "command/command_line.h"
#include "os/platform.h"
#include "report/copy_log.h"

namespace velm {

// Prints the banner, creates or opens the log when the line asks for one
// (an old log is not cut here) and prints the usage text when the line ends
// the run there. The log (or no log) when the run goes on; nullopt when it
// ends here with exit code 1. A quiet line prints no banner and no notes,
// only the usage text and the errors.
std::optional<CopyLog> start_up(Console& console, OpenFiles& files, const CommandLine& line);

}  // namespace velm
