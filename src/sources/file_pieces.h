// Files larger than a disk, cut into pieces (--split): NAME.001, NAME.002,
// ... in the file's folder, each but the last as large as a blank disk of
// the run's format takes, the last holding the rest; joined again by
// `cat NAME.0* > NAME` or `copy /b NAME.001+NAME.002 NAME`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sources/analysis.h"
#include "sources/row_sources.h"

namespace velm {

// Cuts every waiting file of the analysis that a blank disk of `format_kb`
// cannot take (with its directory entries, its folders in a run with -r,
// and its description line) into pieces, each a row of its own in its
// place; the first piece keeps the file's line, its name made the piece's.
// The pieces, in the order of their rows.
std::vector<RowPiece> cut_large_files(Analysis& analysis, unsigned format_kb);

}  // namespace velm
