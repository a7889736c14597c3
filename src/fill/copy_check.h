// A copy read back from its disk and compared with its source, byte for
// byte (--verify).
#pragma once

#include "drives/drive.h"
#include "os/platform.h"

namespace velm {

struct CopyCheck {
  enum Kind {
    same,
    differs,         // the disk gives other bytes, or fewer
    unreadable,      // the disk cannot give them: `error`
    source_changed,  // the source is not as measured: its copy says nothing of the disk
  };
  Kind kind = same;
  int error = 0;
};

// Reads the copy at the place back and the source beside it, the range of a piece, and
// compares them as they come.
CopyCheck check_copy(OpenFiles& files, Disk& disk, Place& place, const SourceFile& source);

}  // namespace velm
