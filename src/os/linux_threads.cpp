// The second thread of the Linux platform: signals stay with the run's own
// thread, which alone acts on them, and the memory the thread used goes back
// to the system when it ends.
#include <malloc.h>
#include <pthread.h>

#include <csignal>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "os/linux_platform.h"

namespace velm {

void LinuxPlatform::run_beside(const std::function<void()>& beside,
                               const std::function<void()>& own) {
  // The thread begins with the mask of the one that starts it: every signal blocked.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::exception_ptr beside_failed;
  std::optional<std::thread> helper;
  try {
    helper.emplace([&] {
      try {
        beside();
      } catch (...) {
        beside_failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the work is done in turn.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!helper) {
    own();
    beside();
    return;
  }
  try {
    own();
  } catch (...) {
    helper->join();
    throw;
  }
  helper->join();
  // What the thread allocated and gave back stays with its own arena of the C library, which
  // the run's thread does not draw on: it goes back to the system now.
  malloc_trim(0);
  if (beside_failed) {
    std::rethrow_exception(beside_failed);
  }
}

}  // namespace velm
