// Copying a file over a target on Linux, all or nothing.
#pragma once

#include <string>

#include "os/copy_buffer.h"
#include "result/result.h"

namespace velm {

enum class DataTransfer {
  kernel_copy,  // copy_file_range, the buffer confirming the end or taking over where unsupported
  buffer,       // read and write through the buffer only
};

// Writes a temporary file beside target, synchronises it and renames it over
// target (a symbolic link at target is replaced, not followed), with the
// source's access and modification times. EINVAL for a source that is not a
// regular file (it is never waited for), errno on failure: the old target is
// untouched and no temporary file is left, also when std::bad_alloc or a
// handled signal ends the copy.
Status copy_replacing(const std::string& source, const std::string& target, DataTransfer transfer,
                      CopyBuffer& buffer);

}  // namespace velm
