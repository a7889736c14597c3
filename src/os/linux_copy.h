// Copying a file over a target on Linux, all or nothing.
#pragma once

#include <optional>
#include <string>

#include "os/copy_buffer.h"
#include "os/copy_progress.h"
#include "os/platform.h"
#include "result/result.h"

namespace velm {

enum class DataTransfer {
  kernel_copy,  // copy_file_range, the buffer confirming the end or taking over where unsupported
  buffer,       // read and write through the buffer only
};

// Writes a temporary file beside target, in pieces of at most
// copy_piece_bytes (progress is told after each), synchronises it and renames
// it over target (a symbolic link at target is replaced, not followed), with
// the source's access and modification times. EINVAL for a source that is not a
// regular file (it is never waited for), ESTALE for a `measured` source that
// is not so when it is opened or once its data is copied, errno on failure:
// the old target is untouched and no temporary file is left, also when
// std::bad_alloc or a handled signal ends the copy.
Status copy_replacing(const std::string& source, const std::string& target, DataTransfer transfer,
                      CopyBuffer& buffer, const std::optional<Measured>& measured = std::nullopt,
                      CopyProgress& progress = unwatched_copy());

// Writes bytes to a temporary file beside path, with the mode of the file at
// path (0666 less umask when there is none), synchronises it and renames it
// over path; errno, and path as it was, on failure.
Status rewrite_replacing(const std::string& path, std::string_view bytes);

// Flushes the directory that holds path, so that a name given there lasts;
// best effort.
void synchronise_directory_of(const std::string& path);

}  // namespace velm
