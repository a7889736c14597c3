// The records of the copy log: which file went onto which disk.
//
// Written only when a log is open; a failed write is ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run_state.h"
#include "platform/platform.h"

namespace velm {

// An empty line, then "Disk number N".
void log_disk_header(const RunState& run, Platform& platform, std::int64_t disk_number);

// The file's name on the disk, followed by "Warning: Copy failed." when the
// copy did not happen.
void log_copy(const RunState& run, Platform& platform, std::string_view name, bool copied);

}  // namespace velm
