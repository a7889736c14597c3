// The command line: banner, usage text, copy log, target drive, path words.
#pragma once

#include <optional>

#include "driver/run_state.h"
#include "platform/platform.h"

namespace velm {

void print_usage(const RunState& run, Platform& platform);

// Settles program_path, option_words, log_handle, target_drive, drive_given
// and count from run.words. Returns the exit code when the run ends here,
// nothing when it goes on.
std::optional<int> start_up(RunState& run, Platform& platform);

}  // namespace velm
