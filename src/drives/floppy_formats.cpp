#include "drives/floppy_formats.h"

#include "fat/geometry.h"

namespace velm {

bool is_floppy_format(unsigned kb) { return fat::floppy_format(kb) != nullptr; }

}  // namespace velm
