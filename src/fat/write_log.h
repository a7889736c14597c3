// The byte ranges of an image that changed, in the order they must reach the
// disk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velm::fat {

enum class StepKind {
  data,      // file data, new clusters: the image's bytes
  metadata,  // FAT and directory sectors: the image's bytes, written with signals held
  // A folder's new cluster, written as zeros before the link shows it; the
  // entries the image holds there by then are written after the link.
  zeros,
  // Orphaned long-name entries that new entries go over, written deleted
  // (first byte 0xE5, the rest the image's) before the new ones, with
  // signals held.
  deleted_entries,
};

// Steps of these kinds write FAT or directory sectors that others read.
constexpr bool is_metadata(StepKind kind) {
  return kind == StepKind::metadata || kind == StepKind::deleted_entries;
}

// Bytes [offset, offset + length) of the image, to be written as they are in
// memory when the step is taken, or as its kind says.
struct WriteStep {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  StepKind kind = StepKind::data;

  bool operator==(const WriteStep&) const = default;
};

// The bytes a step writes, from the image it was taken from: the image's
// own, or made in `scratch` for zeros and deleted entries.
std::span<const std::uint8_t> bytes_of(const WriteStep& step, std::span<const std::uint8_t> image,
                                       std::vector<std::uint8_t>& scratch);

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
