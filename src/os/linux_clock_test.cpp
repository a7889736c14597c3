// Time as the Linux platform tells it.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "os/linux_platform.h"
#include "support/process_environment.h"

namespace velm {
namespace {

// A tuple lets one EXPECT_EQ compare all six fields and print them together.
auto fields(const LocalTime& t) {
  return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Each case sets TZ anew in the same process: the platform follows it.
TEST(LinuxClock, LocalTimeFollowsTheTimeZone) {
  struct Case {
    const char* zone = "";
    std::int64_t seconds = 0;
    LocalTime local;
  };
  // A POSIX zone counts hours west of Greenwich, so EST5 is UTC-5 and second 0 falls at 19:00 on
  // the day before. JST-9 is UTC+9: 86'399 is 23:59:59 on 1 January in UTC and 08:59:59 on the 2nd
  // there. The two CET cases lie on either side of the summer time rule, one and two hours ahead.
  const std::vector<Case> cases = {
      {.zone = "UTC0", .seconds = 0, .local = {1970, 1, 1, 0, 0, 0}},
      {.zone = "EST5", .seconds = 0, .local = {1969, 12, 31, 19, 0, 0}},
      {.zone = "JST-9", .seconds = 86'399, .local = {1970, 1, 2, 8, 59, 59}},
      {.zone = "CET-1CEST,M3.5.0,M10.5.0/3",
       .seconds = 1'700'000'000,
       .local = {2023, 11, 14, 23, 13, 20}},
      {.zone = "CET-1CEST,M3.5.0,M10.5.0/3",
       .seconds = 1'690'000'000,
       .local = {2023, 7, 22, 6, 26, 40}},
      {.zone = "UTC0", .seconds = 4'102'444'800, .local = {2100, 1, 1, 0, 0, 0}},
  };
  // One platform serves all the cases, so a zone kept from an earlier case would show in a later
  // one.
  LinuxPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    const EnvironmentVariable zone("TZ", c.zone);
    EXPECT_EQ(fields(platform.local_time(c.seconds)), fields(c.local));
  }
}

TEST(LinuxClock, SecondsOfLocalUndoLocalTime) {
  LinuxPlatform platform;
  for (const char* zone : {"UTC0", "EST5", "JST-9", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    const EnvironmentVariable set("TZ", zone);
    for (const std::int64_t seconds : {0LL, 86'399LL, 1'690'000'000LL, 1'700'000'000LL}) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(seconds));
      EXPECT_EQ(platform.seconds_of_local(platform.local_time(seconds)), seconds);
    }
  }
}

TEST(LinuxClock, NowIsTheRealTimeClock) {
  LinuxPlatform platform;
  timespec before{};
  timespec after{};
  clock_gettime(CLOCK_REALTIME, &before);
  const std::int64_t now = platform.now_nanoseconds();
  clock_gettime(CLOCK_REALTIME, &after);
  EXPECT_GE(now, std::int64_t{before.tv_sec} * 1'000'000'000 + before.tv_nsec);
  EXPECT_LE(now, std::int64_t{after.tv_sec} * 1'000'000'000 + after.tv_nsec);
}

}  // namespace
}  // namespace velm
