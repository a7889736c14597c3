#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "os/linux_platform.h"

namespace velm {
namespace {

TEST(LinuxThreads, BothRunTheHelperWithEverySignalBlocked) {
  LinuxPlatform platform;
  std::thread::id own_thread;
  std::thread::id beside_thread;
  bool all_blocked = false;
  platform.run_beside(
      [&] {
        beside_thread = std::this_thread::get_id();
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        all_blocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
                      sigismember(&mask, SIGHUP) == 1;
      },
      [&] { own_thread = std::this_thread::get_id(); });
  EXPECT_EQ(own_thread, std::this_thread::get_id());
  EXPECT_NE(beside_thread, own_thread);
  EXPECT_TRUE(all_blocked);
  // The caller's own mask is as it was.
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);
}

TEST(LinuxThreads, AFailureOfEitherIsThrownOnceBothAreDone) {
  LinuxPlatform platform;
  std::atomic<bool> beside_done = false;
  EXPECT_THROW(
      platform.run_beside([&] { beside_done = true; }, [] { throw std::runtime_error("own"); }),
      std::runtime_error);
  EXPECT_TRUE(beside_done);
  bool own_done = false;
  EXPECT_THROW(
      platform.run_beside([] { throw std::runtime_error("beside"); }, [&] { own_done = true; }),
      std::runtime_error);
  EXPECT_TRUE(own_done);
}

}  // namespace
}  // namespace velm
