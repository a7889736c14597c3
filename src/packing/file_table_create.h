// Creating the file table for the run's path words.
#pragma once

#include <optional>

#include "driver/run_state.h"
#include "platform/platform.h"

namespace velm {

// The table's arrays, in the order they are created.
enum class TableArray { none, kb_units, sector_units, descriptions };

// Sizes the three arrays for run.count rows and sets run.remaining to
// run.count. When memory runs out it says so, releases the arrays already
// made and returns the exit code 1. `failing` makes that array's creation
// fail as if memory were short.
std::optional<int> create_file_table(RunState& run, Platform& platform,
                                     TableArray failing = TableArray::none);

}  // namespace velm
