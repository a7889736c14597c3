// A run that goes on from a numbered series (--continue): before the first
// disk, what the images there hold of the set as this run would copy it is
// kept and counted as done; every other copy at a path of the set is taken
// off with its line, and the lines that name nothing there are taken out.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "drives/drive.h"
#include "fill/picker.h"
#include "report/report.h"
#include "sources/sources.h"

namespace velm {

// Per disk number, the rows it keeps.
using KeptRows = std::map<std::int64_t, std::vector<std::size_t>>;

// Goes through the images `numbers` of the drive's series in order, each row kept on the first
// that holds a copy of it (placed with the picker); an image that does not load is left to the
// disk loop, which meets it in its turn.
KeptRows keep_what_the_series_holds(Sources& sources, Picker& picker, Drive& drive,
                                    const std::vector<std::int64_t>& numbers, Report& report);

}  // namespace velm
