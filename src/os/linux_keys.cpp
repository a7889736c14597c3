#include "os/linux_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "os/linux_signals.h"

namespace velm {

namespace {

constexpr int escape = 27;
// Bytes of one escape sequence arrive together; a lone ESC is followed by
// nothing for much longer than this.
constexpr int sequence_gap_ms = 50;
// No real key sends more; a longer run is cut rather than waited for.
constexpr int longest_sequence = 32;

// -1 at end of input or on an error, else the byte.
int read_byte(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t count = read(fd, &byte, 1);
    if (count == 1) {
      return byte;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    return -1;
  }
}

// The next byte if one arrives within the gap, else -1.
int read_byte_soon(int fd) {
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    const int count = poll(&ready, 1, sequence_gap_ms);
    if (count > 0) {
      return (ready.revents & POLLIN) != 0 ? read_byte(fd) : -1;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    return -1;
  }
}

// ESC has been read: 27 when nothing follows it, else the rest of the
// sequence is consumed and the key is 0.
int finish_escape(int fd) {
  const int second = read_byte_soon(fd);
  if (second < 0 || second == escape) {
    return escape;  // ESC alone, or pressed twice
  }
  if (second == 'O') {
    read_byte_soon(fd);  // SS3: one final byte (ESC O P)
    return 0;
  }
  if (second != '[') {
    return 0;  // ESC and a key pressed with Alt
  }
  // CSI: parameter and intermediate bytes up to a final byte in 0x40..0x7E.
  // The Linux console spells F1..F5 as ESC [ [ A..E.
  int byte = read_byte_soon(fd);
  if (byte == '[') {
    read_byte_soon(fd);
    return 0;
  }
  for (int length = 0; byte >= 0x20 && byte < 0x40 && length < longest_sequence; ++length) {
    byte = read_byte_soon(fd);
  }
  return 0;
}

int read_terminal_key(int fd, const termios& settings) {
  termios raw = settings;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  {
    // Registered before the terminal changes, so that no moment is left in
    // which a signal could leave it changed.
    const BlockedSignals blocked;
    set_terminal_to_restore(fd, settings);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
      clear_terminal_to_restore();
      return -1;
    }
  }
  int key = read_byte(fd);
  if (key == escape) {
    key = finish_escape(fd);
  }
  const BlockedSignals blocked;
  tcsetattr(fd, TCSANOW, &settings);
  clear_terminal_to_restore();
  return key;
}

}  // namespace

int read_key_from(int fd) {
  termios settings{};
  if (isatty(fd) && tcgetattr(fd, &settings) == 0) {
    return read_terminal_key(fd, settings);
  }
  return read_byte(fd);
}

}  // namespace velm
