// Standard output through a buffer of velm's own rather than stdio's: a
// handled signal that ends the process writes out what was printed before
// it (see linux_signals.h), which stdio's buffer cannot be trusted to do
// from a signal handler.
#pragma once

#include <string_view>

#include "result/result.h"

namespace velm {

// Whether standard output is a terminal, looked at now: text to a terminal
// is written at once, as a line at a time would be; to anything else once
// the buffer is full or flushed.
void look_at_standard_output();

// Adds text to standard output; errno of a write that failed (the text
// that write held is dropped).
Status write_standard_output(std::string_view text);

// Writes all that is buffered; errno when that fails (and it is dropped).
Status flush_standard_output();

// For a signal handler, while the handled signals are blocked: writes what
// is buffered (async-signal-safe), so that nothing printed is lost.
void write_pending_output_from_handler();

}  // namespace velm
