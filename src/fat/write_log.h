// The byte ranges of an image that changed, in the order they must reach the
// disk.
#pragma once

#include <cstdint>
#include <vector>

namespace velm::fat {

enum class StepKind { data, metadata };

// Bytes [offset, offset + length) of the image, to be written as they are in
// memory when the step is taken.
struct WriteStep {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  StepKind kind = StepKind::data;

  bool operator==(const WriteStep&) const = default;
};

class WriteLog {
 public:
  // Appends a step; one of the same kind that starts inside or right at the
  // end of the last step joins it.
  void add(std::uint64_t offset, std::uint64_t length, StepKind kind);
  // The steps so far, oldest first; the log is empty afterwards.
  std::vector<WriteStep> take();
  // A log that is off records nothing: for an image that is never written
  // back, such as a plan's.
  void turn_off() { on_ = false; }
  bool is_on() const { return on_; }

 private:
  std::vector<WriteStep> steps_;
  bool on_ = true;
};

}  // namespace velm::fat
