// The main loop: disk after disk in the target drive, each filled with the
// files the selection picks, with console reports and copy log records.
#pragma once

#include "driver/run_state.h"
#include "platform/platform.h"

namespace velm {

// Returns the exit code: 0 when every file found was copied, 1 when a copy
// failed, the user pressed ESC or no key could be read.
int run_disk_loop(RunState& run, Platform& platform);

}  // namespace velm
