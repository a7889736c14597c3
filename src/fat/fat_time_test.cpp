#include "fat/fat_time.h"

#include <gtest/gtest.h>

namespace velm::fat {
namespace {

TEST(FatStamp, TwoSecondFormatWithinFatsYears) {
  struct Case {
    const char* name;
    LocalTime time;
    std::uint16_t date;
    std::uint16_t clock;
    std::uint8_t hundredths;
  };
  // The expected words are put together from shifted fields, apart from fat_time.cpp's constants.
  // 0x0021 is year 0, month 1 (1 << 5) and day 1. The last moment has year 127, the most that
  // seven bits hold, and second 59, stored as 29 with 100 hundredths.
  const Case cases[] = {
      {.name = "first moment",
       .time = {.year = 1980, .month = 1, .day = 1},
       .date = 0x0021,
       .clock = 0,
       .hundredths = 0},
      {.name = "odd second rounds down",
       .time = {.year = 2024, .month = 5, .day = 17, .hour = 13, .minute = 45, .second = 31},
       .date = (44 << 9) | (5 << 5) | 17,
       .clock = (13 << 11) | (45 << 5) | 15,
       .hundredths = 100},
      {.name = "before 1980",
       .time = {.year = 1979, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59},
       .date = 0x0021,
       .clock = 0,
       .hundredths = 0},
      {.name = "last moment",
       .time = {.year = 2107, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59},
       .date = (127 << 9) | (12 << 5) | 31,
       .clock = (23 << 11) | (59 << 5) | 29,
       .hundredths = 100},
      {.name = "after 2107",
       .time = {.year = 2108, .month = 1, .day = 1},
       .date = (127 << 9) | (12 << 5) | 31,
       .clock = (23 << 11) | (59 << 5) | 29,
       .hundredths = 100},
      {.name = "leap second",
       .time = {.year = 2016, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 60},
       .date = (36 << 9) | (12 << 5) | 31,
       .clock = (23 << 11) | (59 << 5) | 29,
       .hundredths = 100},
      {.name = "fields out of range",
       .time = {.year = 2000, .month = 13, .day = 0, .hour = -1, .minute = 75, .second = -3},
       .date = (20 << 9) | (12 << 5) | 1,
       .clock = (0 << 11) | (59 << 5) | 0,
       .hundredths = 0},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, since the cases share the same three checks.
    SCOPED_TRACE(c.name);
    const FatStamp stamp = fat_stamp(c.time);
    EXPECT_EQ(stamp.date, c.date);
    EXPECT_EQ(stamp.time, c.clock);
    EXPECT_EQ(stamp.hundredths, c.hundredths);
  }
}

TEST(FatStamp, ReadsBackAsTheMomentToTwoSeconds) {
  const LocalTime times[] = {
      {.year = 1980, .month = 1, .day = 1},
      {.year = 2024, .month = 5, .day = 17, .hour = 13, .minute = 45, .second = 31},
      {.year = 2107, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 58},
  };
  for (const LocalTime& time : times) {
    const FatStamp stamp = fat_stamp(time);
    const LocalTime read = time_of_stamp(stamp.date, stamp.time);
    EXPECT_EQ(read.year, time.year);
    EXPECT_EQ(read.month, time.month);
    EXPECT_EQ(read.day, time.day);
    EXPECT_EQ(read.hour, time.hour);
    EXPECT_EQ(read.minute, time.minute);
    EXPECT_EQ(read.second, time.second / 2 * 2);
  }
}

}  // namespace
}  // namespace velm::fat
