// The main loop: disk after disk in the drive, each filled with the files
// the packing rule picks, with console reports and copy log records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drives/drive.h"
#include "os/platform.h"
#include "packing/file_table.h"
#include "report/report.h"
#include "sources/sources.h"

namespace velm {

struct LoopSettings {
  char letter = 'A';
  unsigned format_kb = 0;  // of the disks a series makes: the one a file must fit on
  bool verify = false;     // each disk read back once filled, the sources through `files`
  bool together = false;   // --together: each folder's files on one disk where they fit
  bool labelled = false;   // the disks the run makes take a volume label
  // The numbers of the series' images there before the run, which a run that goes on from the
  // series (--continue) keeps what they hold of the set from; none for any other run.
  std::vector<std::int64_t> continued_images = {};
};

// Returns the exit code: 0 when every file found was copied and logged; 1
// when a copy failed or read back different, a disk could not be finished (its copies count as
// not copied), a file fits on no disk of a series, the user pressed ESC or no
// key could be read, or the log or a disk's list could not be written. `sources` says what
// each row of the table is, `keys` gives the keys at the prompts.
int run_disk_loop(Sources& sources, Drive& drive, const LoopSettings& settings, Console& keys,
                  Report& report, OpenFiles* files = nullptr);

}  // namespace velm
