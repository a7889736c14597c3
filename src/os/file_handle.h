// A file the platform holds open: move-only, closed when it goes.
#pragma once

#include <utility>

namespace velm {

class Platform;

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(Platform& platform, int id) : platform_(&platform), id_(id) {}
  FileHandle(FileHandle&& other) noexcept
      : platform_(std::exchange(other.platform_, nullptr)), id_(std::exchange(other.id_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset();
      platform_ = std::exchange(other.platform_, nullptr);
      id_ = std::exchange(other.id_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }

  bool is_open() const { return platform_ != nullptr; }
  // The platform's own number for the file, -1 when none is open.
  int id() const { return id_; }
  void reset();

 private:
  Platform* platform_ = nullptr;
  int id_ = -1;
};

}  // namespace velm
