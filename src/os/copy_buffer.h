// The memory a copy goes through: mapped by the first copy that needs it,
// before that copy creates any file, and kept for the copies after it.
#pragma once

#include <cstddef>
#include <span>

namespace velm {

class CopyBuffer {
 public:
  static constexpr std::size_t bytes = std::size_t{1} << 20;

  CopyBuffer() = default;
  ~CopyBuffer();
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;

  // Throws std::bad_alloc when the memory cannot be had.
  std::span<char> get();

 private:
  char* memory_ = nullptr;
};

}  // namespace velm
