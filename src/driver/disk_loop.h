// The main loop: disk after disk in the drive, each filled with the files
// the packing rule picks, with console reports and copy log records.
#pragma once

#include "driver/report.h"
#include "drives/drive.h"
#include "os/platform.h"
#include "packing/file_table.h"

namespace velm {

struct LoopSettings {
  char letter = 'A';
  unsigned format_kb = 0;  // of the disks a series makes: the one a file must fit on
};

// Returns the exit code: 0 when every file found was copied and logged; 1
// when a copy failed, a disk could not be finished (its copies count as not
// copied), a file fits on no disk of a series, the user pressed ESC or no
// key could be read, or the log could not be written. `platform` gives the
// keys and the working directory.
int run_disk_loop(FileTable& table, Drive& drive, const LoopSettings& settings, Platform& platform,
                  Report& report);

}  // namespace velm
