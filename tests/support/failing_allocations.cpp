// The operator new of every binary that uses FailingAllocations: malloc, but
// for the one allocation a FailingAllocations makes fail.
#include "support/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace velm {

namespace {

struct Failing {
  bool armed = false;
  std::size_t bytes = 0;
  int left = 0;  // allocations of that size until the one that fails
  bool failed = false;
};

thread_local Failing failing;

bool should_fail(std::size_t bytes) {
  if (!failing.armed || failing.failed || bytes != failing.bytes) {
    return false;
  }
  if (--failing.left > 0) {
    return false;
  }
  failing.failed = true;
  return true;
}

void* allocate(std::size_t bytes) {
  if (should_fail(bytes)) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) {
    return memory;
  }
  throw std::bad_alloc();
}

}  // namespace

FailingAllocations::FailingAllocations(std::size_t bytes, int nth) {
  failing = Failing{.armed = true, .bytes = bytes, .left = nth, .failed = false};
}

FailingAllocations::~FailingAllocations() { failing = Failing{}; }

bool FailingAllocations::failed() const { return failing.failed; }

}  // namespace velm

void* operator new(std::size_t bytes) { return velm::allocate(bytes); }
void* operator new[](std::size_t bytes) { return velm::allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return velm::allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& nothrow) noexcept {
  return operator new(bytes, nothrow);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
