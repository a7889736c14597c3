// The analysis pass: every path word measured once into the file table,
// with its description entry, and advice on the floppy format needed.
#pragma once

#include "driver/run_state.h"
#include "platform/platform.h"

namespace velm {

// Fills every row of the table made by create_file_table. A file that is not
// found gets -1 in both size columns and is counted off run.remaining.
void analyse_files(RunState& run, Platform& platform);

}  // namespace velm
