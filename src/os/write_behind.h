// A copy's pieces sent on to the disk as they come, one piece ahead of it.
#pragma once

#include <cstdint>
#include <functional>

#include "os/platform.h"

namespace velm {

// Without it, a copy onto a slow disk fills memory at once and waits for the
// disk only at its flush: it would say it is done long before it is. Each
// piece's writes are started as it is copied, and the piece before it is
// waited for, so that the disk always has the next piece to write. On a fast
// disk the waits cost time (about 15 % for files of 1 MiB on ext4), so only
// a copy that someone watches goes so.
class WriteBehind {
 public:
  using Flush = std::function<void(std::uint64_t offset, std::uint64_t length, RangeFlush how)>;

  // Without a flush, nothing is sent on: the copy goes at memory's pace.
  explicit WriteBehind(Flush flush) : flush_(std::move(flush)) {}

  // The piece at [offset, offset + length) has been written.
  void written(std::uint64_t offset, std::uint64_t length) {
    if (!flush_) {
      return;
    }
    flush_(offset, length, RangeFlush::start);
    if (previous_length_ != 0) {
      flush_(previous_offset_, previous_length_, RangeFlush::finish);
    }
    previous_offset_ = offset;
    previous_length_ = length;
  }

 private:
  Flush flush_;
  std::uint64_t previous_offset_ = 0;
  std::uint64_t previous_length_ = 0;
};

}  // namespace velm
