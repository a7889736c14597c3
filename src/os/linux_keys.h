// One keystroke from a Linux file descriptor.
#pragma once

#include <chrono>

namespace velm {

// How long the bytes of one key may lag behind each other. Locally an escape
// sequence or a UTF-8 character arrives in one burst, but over a slow remote
// link 80 ms have been seen between ESC and the rest of a cursor key; 300 ms
// tells such a key from ESC alone, at the price of ESC itself taking 300 ms
// to stop a run.
inline constexpr std::chrono::milliseconds default_key_pause{300};

// On a terminal: type-ahead is discarded, then the terminal is switched to
// non-canonical mode without echo for the one key and restored afterwards
// (a handled signal during the read restores it too). A UTF-8 character is
// one key: its first byte. An escape sequence (a function or cursor key, or
// ESC and a key pressed with Alt) yields key_special, ESC alone or pressed
// twice key_escape; the bytes of a key are awaited for up to `pause` each.
// Anything else is read byte by byte, one byte a key. A descriptor set to
// O_NONBLOCK is waited for all the same, its flags left as they are.
// key_none at end of input or on a read error.
int read_key_from(int fd, std::chrono::milliseconds pause = default_key_pause);

}  // namespace velm
