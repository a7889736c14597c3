// Memory that runs short on purpose: while a FailingAllocations lives, the
// `nth` allocation (from 1) of exactly `bytes` bytes made through operator
// new on this thread throws std::bad_alloc, as a machine out of memory would.
// Every other allocation goes on as usual.
#pragma once

#include <cstddef>

namespace velm {

class FailingAllocations {
 public:
  FailingAllocations(std::size_t bytes, int nth);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // True once the allocation failed.
  bool failed() const;
};

}  // namespace velm
