// A file the platform holds open: move-only, closed when it goes.
#pragma once

#include <utility>

namespace velm {

class OpenFiles;

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(OpenFiles& owner, int id) : owner_(&owner), id_(id) {}
  FileHandle(FileHandle&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)), id_(std::exchange(other.id_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset();
      owner_ = std::exchange(other.owner_, nullptr);
      id_ = std::exchange(other.id_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }

  bool is_open() const { return owner_ != nullptr; }
  // The owner's own number for the file, -1 when none is open.
  int id() const { return id_; }
  void reset();

 private:
  OpenFiles* owner_ = nullptr;
  int id_ = -1;
};

}  // namespace velm
