// How far a copy has come, told to whoever watches it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velm {

// A copy goes in pieces of at most this many bytes, and says how far it is
// after each one.
inline constexpr std::size_t copy_piece_bytes = std::size_t{64} << 10;

class CopyProgress {
 public:
  virtual ~CopyProgress() = default;

  // After each piece of a copy: the bytes of the source copied so far.
  virtual void copied(std::uint64_t bytes) = 0;
};

// What a copy that nobody watches tells.
inline CopyProgress& unwatched_copy() {
  class Unwatched final : public CopyProgress {
   public:
    void copied(std::uint64_t) override {}
  };
  static Unwatched unwatched;
  return unwatched;
}

}  // namespace velm
