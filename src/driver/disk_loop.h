// The main loop: disk after disk in the drive, each filled with the files
// the packing rule picks, with console reports and copy log records.
#pragma once

#include "driver/report.h"
#include "drives/drive.h"
#include "os/platform.h"
#include "packing/file_table.h"

namespace velm {

// Returns the exit code: 0 when every file found was copied, 1 when a copy
// failed, the user pressed ESC or no key could be read. `platform` gives the
// keys and the working directory.
int run_disk_loop(FileTable& table, Drive& drive, char letter, Platform& platform, Report& report);

}  // namespace velm
