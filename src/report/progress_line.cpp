#include "report/progress_line.h"

#include <algorithm>

#include "names/text_columns.h"
#include "report/messages.h"

namespace velm {

namespace {

// A copy shows how far it is once it has run for longer than this.
constexpr std::int64_t quiet_nanoseconds = 1'000'000'000;
constexpr std::uint64_t whole = 100;

// A terminal that does not say how wide it is is taken to be as wide as most are.
constexpr std::size_t assumed_columns = 80;

// The columns the line may take: never the terminal's last, after which some terminals wrap
// the line at once, and then a clear rewrites only its last row.
std::size_t line_columns(Console& console) {
  const std::size_t columns = console.error_columns();
  return (columns == 0 ? assumed_columns : columns) - 1;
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
  const std::size_t columns = line_columns(console_);
  const std::string line = messages::copy_progress(static_cast<unsigned>(percent), name_, columns);
  if (line.empty()) {
    end_line(columns);  // a terminal that has become too narrow for even the figure
    return;
  }
  // A line of the shown one's width, or wider, rewrites all of it.
  const std::size_t line_width = columns_of(std::string_view(line).substr(1));
  if (line_width < shown_columns_) {
    console_.write_error(messages::progress_cleared(std::min(shown_columns_, columns)));
  }
  console_.write_error(line);
  shown_percent_ = static_cast<int>(percent);
  shown_columns_ = line_width;
}

void ProgressLine::end() {
  if (shown_percent_ >= 0) {
    end_line(line_columns(console_));
  }
  copying_ = false;
}

void ProgressLine::end_line(std::size_t columns) {
  if (shown_percent_ >= 0) {
    console_.write_error(messages::progress_cleared(std::min(shown_columns_, columns)));
  }
  shown_percent_ = -1;
  shown_columns_ = 0;
}

}  // namespace velm
