#include "os/copy_buffer.h"

#include <sys/mman.h>

#include <new>

namespace velm {

// Mapped on its own rather than taken from the heap: it lives for the whole
// run, and whether it can be had does not depend on what the heap happens to
// hold.
std::span<char> CopyBuffer::get() {
  if (memory_ == nullptr) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      throw std::bad_alloc();
    }
    memory_ = static_cast<char*>(mapped);
  }
  return {memory_, bytes};
}

CopyBuffer::~CopyBuffer() {
  if (memory_ != nullptr) {
    munmap(memory_, bytes);
  }
}

}  // namespace velm
