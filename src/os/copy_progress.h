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
  // True when what is told is shown to someone: the copy then goes at the
  // pace of its disk, so that how far it says it is, it is on the disk.
  virtual bool watched() const { return true; }
};

// What a copy that nobody watches tells.
inline CopyProgress& unwatched_copy() {
  class Unwatched final : public CopyProgress {
   public:
    void copied(std::uint64_t) override {}
    bool watched() const override { return false; }
  };
  static Unwatched unwatched;
  return unwatched;
}

}  // namespace velm
