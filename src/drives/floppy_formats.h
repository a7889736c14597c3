// The floppy formats velm can write as images.
#pragma once

namespace velm {

// True for a format of the table, by its capacity in KB (160 ... 2880).
bool is_floppy_format(unsigned kb);

}  // namespace velm
