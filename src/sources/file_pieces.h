// Files larger than a disk, cut into pieces (--split): NAME.001, NAME.002,
// ... in the file's folder, each but the last as large as a blank disk of
// the run's format takes, the last holding the rest; joined again by
// `cat NAME.0* > NAME` or `copy /b NAME.001+NAME.002 NAME`.
#pragma once

#include "sources/sources.h"

namespace velm {

// The sources with every waiting file that a blank disk of `format_kb`
// cannot take (with its directory entries, its folders in a run with -r,
// and its description line) cut into pieces, each a row of its own in its
// place; the first piece keeps the file's line, its name made the piece's.
// Throws std::bad_alloc when memory runs short.
Sources cut_large_files(Sources sources, unsigned format_kb);

}  // namespace velm
