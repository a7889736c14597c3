#include "fat/write_log.h"

#include <algorithm>
#include <utility>

#include "fat/dir_entry.h"
#include "fat/geometry.h"

namespace velm::fat {

std::span<const std::uint8_t> bytes_of(const WriteStep& step, std::span<const std::uint8_t> image,
                                       std::vector<std::uint8_t>& scratch) {
  const std::span<const std::uint8_t> own = image.subspan(step.offset, step.length);
  switch (step.kind) {
    case StepKind::data:
    case StepKind::metadata:
      return own;
    case StepKind::zeros:
      scratch.assign(own.size(), 0);
      break;
    case StepKind::deleted_entries:
      scratch.assign(own.begin(), own.end());
      for (std::size_t at = 0; at < scratch.size(); at += directory_entry_bytes) {
        scratch[at + entry::name] = entry::deleted_mark;
      }
      break;
  }
  return scratch;
}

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
