#include "os/linux_keys.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "os/keys.h"
#include "os/linux_io.h"
#include "os/linux_signals.h"

namespace velm {

namespace {

using std::chrono::milliseconds;

// No real key sends more; a longer run is cut rather than waited for.
constexpr int longest_sequence = 32;

// The next byte, waited for also when fd is set to O_NONBLOCK; key_none at
// the end of input or on an error.
int read_byte(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t count = read(fd, &byte, 1);
    if (count == 1) {
      return byte;
    }
    if (count == 0) {
      return key_none;
    }
    if (errno == EINTR) {
      continue;
    }
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for_input(fd, wait_forever)) {
      return key_none;
    }
  }
}

// The next byte if one arrives within the pause, else key_none.
int read_byte_soon(int fd, milliseconds pause) {
  return wait_for_input(fd, static_cast<int>(pause.count())) ? read_byte(fd) : key_none;
}

int continuation_bytes(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 1;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 3;
  }
  return 0;
}

// Consumes the rest of a UTF-8 character that began with lead. A byte that
// does not continue it is consumed too: type-ahead, discarded at the next
// prompt anyway.
void finish_character(int fd, int lead, milliseconds pause) {
  for (int left = continuation_bytes(lead); left > 0; --left) {
    const int byte = read_byte_soon(fd, pause);
    if (byte == key_none || (byte & 0xC0) != 0x80) {
      return;
    }
  }
}

// ESC has been read: key_escape when nothing follows within the pause, else
// the rest of the sequence is consumed and the key is key_special.
int finish_escape(int fd, milliseconds pause) {
  const int second = read_byte_soon(fd, pause);
  if (second == key_none || second == key_escape) {
    return key_escape;  // ESC alone, or pressed twice
  }
  if (second == 'O') {
    read_byte_soon(fd, pause);  // SS3: one final byte (ESC O P)
    return key_special;
  }
  if (second != '[') {
    finish_character(fd, second, pause);  // ESC and a key pressed with Alt
    return key_special;
  }
  // CSI: parameter and intermediate bytes up to a final byte in 0x40..0x7E.
  // The Linux console spells F1..F5 as ESC [ [ A..E.
  int byte = read_byte_soon(fd, pause);
  if (byte == '[') {
    read_byte_soon(fd, pause);
    return key_special;
  }
  for (int length = 0; byte >= 0x20 && byte < 0x40 && length < longest_sequence; ++length) {
    byte = read_byte_soon(fd, pause);
  }
  return key_special;
}

int read_terminal_key(int fd, const termios& settings, milliseconds pause) {
  termios raw = settings;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  {
    // Registered before the terminal changes, so that no moment is left in
    // which a signal could leave it changed.
    const BlockedSignals blocked;
    // A key pressed twice must not answer the next prompt as well.
    tcflush(fd, TCIFLUSH);
    set_terminal_to_restore(fd, settings);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
      clear_terminal_to_restore();
      return key_none;
    }
  }
  int key = read_byte(fd);
  if (key == key_escape) {
    key = finish_escape(fd, pause);
  } else if (key != key_none) {
    finish_character(fd, key, pause);
  }
  const BlockedSignals blocked;
  tcsetattr(fd, TCSANOW, &settings);
  clear_terminal_to_restore();
  return key;
}

}  // namespace

int read_key_from(int fd, milliseconds pause) {
  termios settings{};
  if (isatty(fd) && tcgetattr(fd, &settings) == 0) {
    return read_terminal_key(fd, settings, pause);
  }
  return read_byte(fd);
}

}  // namespace velm
