// How far a slow copy is, on one line of standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/copy_progress.h"
#include "os/platform.h"

namespace velm {

// Shown only when standard error is a terminal, once a copy has run for more
// than a second: "  47% of NAME", rewritten in place after each piece that
// changes the percentage, and cleared when the copy ends, so that nothing
// of it stays on the screen, in standard output or in the log.
class ProgressLine final : public CopyProgress {
 public:
  ProgressLine(Console& console, Clock& clock);

  // A copy of `bytes` bytes begins, named `name` on the disk.
  void begin(std::string_view name, std::uint64_t bytes);
  void copied(std::uint64_t bytes) override;
  bool watched() const override { return terminal_; }
  // The copy has ended, whatever its outcome: a line shown is cleared.
  void end();

 private:
  // Clears the line shown, within `columns`; nothing is shown afterwards.
  void end_line(std::size_t columns);

  Console& console_;
  Clock& clock_;
  bool terminal_;
  bool copying_ = false;
  std::string name_;
  std::uint64_t bytes_ = 0;
  std::int64_t started_ = 0;
  int shown_percent_ = -1;  // -1 while nothing is shown
  std::size_t shown_columns_ = 0;
};

}  // namespace velm
