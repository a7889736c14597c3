#include "os/standard_output.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "os/linux_io.h"
#include "os/linux_signals.h"

namespace velm {

namespace {

constexpr std::size_t buffer_bytes = 16 * 1024;

// The handler reads them on the thread that writes them, so program order
// (and a signal fence) is all they need; a flush holds the signals back, so
// the handler never writes bytes a flush is writing too.
std::array<char, buffer_bytes> buffer;
std::atomic<std::size_t> buffered{0};
std::atomic<int> terminal{-1};  // -1: not looked at yet
static_assert(std::atomic<std::size_t>::is_always_lock_free);

bool to_terminal() {
  if (terminal.load(std::memory_order_relaxed) < 0) {
    look_at_standard_output();
  }
  return terminal.load(std::memory_order_relaxed) == 1;
}

// Writes bytes to standard output with the handled signals held back.
Status write_held(std::string_view bytes) {
  const BlockedSignals blocked;
  return write_all(STDOUT_FILENO, bytes);
}

}  // namespace

void look_at_standard_output() {
  terminal.store(isatty(STDOUT_FILENO) == 1 ? 1 : 0, std::memory_order_relaxed);
}

Status write_standard_output(std::string_view text) {
  Status written;
  std::size_t filled = buffered.load(std::memory_order_relaxed);
  if (text.size() > buffer.size() - filled) {
    written = flush_standard_output();
    filled = 0;
  }
  if (text.size() > buffer.size()) {
    const Status direct = write_held(text);
    return written ? direct : written;
  }
  std::memcpy(buffer.data() + filled, text.data(), text.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  buffered.store(filled + text.size(), std::memory_order_relaxed);
  if (to_terminal()) {
    const Status flushed = flush_standard_output();
    return written ? flushed : written;
  }
  return written;
}

Status flush_standard_output() {
  if (buffered.load(std::memory_order_relaxed) == 0) {
    return {};
  }
  const BlockedSignals blocked;
  const std::size_t filled = buffered.load(std::memory_order_relaxed);
  const Status written = write_all(STDOUT_FILENO, std::string_view(buffer.data(), filled));
  buffered.store(0, std::memory_order_relaxed);
  return written;
}

void write_pending_output_from_handler() {
  const std::size_t filled = buffered.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (filled != 0) {
    (void)write_all(STDOUT_FILENO, std::string_view(buffer.data(), filled));
    buffered.store(0, std::memory_order_relaxed);
  }
}

}  // namespace velm
