// One keystroke from a Linux file descriptor.
#pragma once

namespace velm {

// A terminal is read in non-canonical mode without echo for the one key and
// restored afterwards, also when a handled signal (linux_signals.h) arrives
// during the read: an escape sequence (function or cursor key) is read whole and yields
// 0, ESC alone yields 27, any other byte its code. Anything else is read
// byte by byte. -1 at end of input or on a read error.
int read_key_from(int fd);

}  // namespace velm
