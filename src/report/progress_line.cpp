#include "report/progress_line.h"

#include <algorithm>

#include "report/messages.h"

namespace velm {

namespace {

// A copy shows how far it is once it has run for longer than this.
constexpr std::int64_t quiet_nanoseconds = 1'000'000'000;
constexpr std::uint64_t whole = 100;

// The columns a line of valid UTF-8 takes: one a character, none for a control.
std::size_t columns_of(std::string_view line) {
  constexpr unsigned char first_printable = 0x20;
  constexpr unsigned char continuation_mask = 0xC0;
  constexpr unsigned char continuation = 0x80;
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= first_printable && (byte & continuation_mask) != continuation;
  }));
}

}  // namespace

ProgressLine::ProgressLine(Console& console, Clock& clock)
    : console_(console), clock_(clock), terminal_(console.error_is_terminal()) {}

void ProgressLine::begin(std::string_view name, std::uint64_t bytes) {
  end();
  if (!terminal_) {
    return;
  }
  copying_ = true;
  name_ = name;
  bytes_ = bytes;
  started_ = clock_.steady_nanoseconds();
}

void ProgressLine::copied(std::uint64_t bytes) {
  if (!copying_ || clock_.steady_nanoseconds() - started_ <= quiet_nanoseconds) {
    return;
  }
  // A source that grew while it was copied fails its copy; until then it is at most whole.
  const std::uint64_t percent = bytes_ == 0 ? whole : std::min(bytes, bytes_) * whole / bytes_;
  if (static_cast<int>(percent) == shown_percent_) {
    return;
  }
  const std::string line = messages::copy_progress(static_cast<unsigned>(percent), name_);
  console_.write_error(line);
  shown_percent_ = static_cast<int>(percent);
  shown_columns_ = columns_of(line);
}

void ProgressLine::end() {
  if (shown_percent_ >= 0) {
    console_.write_error(messages::progress_cleared(shown_columns_));
  }
  copying_ = false;
  shown_percent_ = -1;
  shown_columns_ = 0;
}

}  // namespace velm
