/*
 * Collects changed ranges as a list of steps, growing the last step where a new range continues
 * it.
 */
#include "fat/write_log.h"

#include <algorithm>
#include <utility>

namespace velm::fat {

void WriteLog::add(std::uint64_t offset, std::uint64_t length, StepKind kind) {
  if (!on_) {
    return;
  }
  if (length == 0) {
    return;
  }
  if (!steps_.empty()) {
    WriteStep& last = steps_.back();
    const std::uint64_t end = last.offset + last.length;
    // Only the last step may grow; joining an earlier one would move bytes ahead of steps logged
    // between.
    if (last.kind == kind && offset >= last.offset && offset <= end) {
      last.length = std::max(end, offset + length) - last.offset;
      return;
    }
  }
  steps_.push_back(WriteStep{.offset = offset, .length = length, .kind = kind});
}

std::vector<WriteStep> WriteLog::take() { return std::exchange(steps_, {}); }

}  // namespace velm::fat
