// A directory the platform holds open: move-only, closed when it goes.
#pragma once

#include <utility>

namespace velm {

class Files;

class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  DirectoryHandle(Files& owner, int id) : owner_(&owner), id_(id) {}
  DirectoryHandle(DirectoryHandle&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)), id_(std::exchange(other.id_, -1)) {}
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
      reset();
      owner_ = std::exchange(other.owner_, nullptr);
      id_ = std::exchange(other.id_, -1);
    }
    return *this;
  }
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  ~DirectoryHandle() { reset(); }

  bool is_open() const { return owner_ != nullptr; }
  // The owner's own number for the directory, -1 when none is open.
  int id() const { return id_; }
  void reset();

 private:
  Files* owner_ = nullptr;
  int id_ = -1;
};

}  // namespace velm
