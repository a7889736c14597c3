// For the tests: what needs a process of its own (a signal, a changed
// standard stream, a limit) runs in a child.
#pragma once

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace velm {

// Runs body in a child process that ends with its result as exit code (or
// is ended by a signal, or by SIGALRM after 10 seconds); the wait status.
inline int wait_status_of_child(const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing of this process's output is written twice
  const pid_t child = fork();
  if (child == 0) {
    alarm(10);  // never outlive a broken test
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The exit code of such a child; -1 when a signal ended it.
inline int exit_code_of_child(const std::function<int()>& body) {
  const int status = wait_status_of_child(body);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loop device over a backing file, for root; path() is "" when none can
// be set up.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int file = open(backing.c_str(), O_RDWR | O_CLOEXEC);
    // Another test may take the same free device first.
    for (int attempt = 0; attempt < 5 && control >= 0 && file >= 0 && path_.empty(); ++attempt) {
      const int number = ioctl(control, LOOP_CTL_GET_FREE);
      if (number < 0) {
        break;
      }
      const std::string path = "/dev/loop" + std::to_string(number);
      fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd_ >= 0 && ioctl(fd_, LOOP_SET_FD, file) == 0) {
        path_ = path;
      } else if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
      }
    }
    for (const int fd : {control, file}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  ~LoopDevice() {
    if (!path_.empty()) {
      ioctl(fd_, LOOP_CLR_FD, 0);
    }
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace velm
