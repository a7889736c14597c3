// --restore: the disks of the drive read back into a folder, the set as it
// went onto them (see restored_set.h): every image of a numbered series
// there in number order, the one image, or the disks the user inserts into
// a device or a mounted drive until ESC.
#pragma once

#include <string>

#include "os/platform.h"
#include "report/copy_log.h"

namespace velm {

struct RestoreSettings {
  std::string folder;  // made when it is missing
  char letter = 'A';
  bool quiet = false;  // only the warnings, the prompts, one line per disk and the totals
};

// The exit code: 0 when every disk was read and everything on them restored; 1 when an image
// of the series is missing or was passed over (no floppy velm reads), a file was there already
// or on an earlier disk, a set of pieces does not join, something could not be restored or the
// log not written, or no key could be read.
int restore_disks(Platform& platform, const RestoreSettings& settings, CopyLog& log);

}  // namespace velm
