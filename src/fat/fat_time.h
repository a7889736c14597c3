// File times in the two-second format of FAT directory entries.
#pragma once

#include <cstdint>

namespace velm::fat {

// Broken-down local time, as localtime_r gives it but with the calendar year
// and months counted from 1.
struct LocalTime {
  int year = 1980;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59 (60 for a leap second)
};

struct FatStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  // Hundredths of a second past time, 0-199: what the two-second time drops
  // (only creation times hold it).
  std::uint8_t hundredths = 0;
};

// The stamp of a time: before 1980 it is 1980-01-01 00:00:00, after 2107
// 2107-12-31 23:59:58; a field out of its range is taken as its nearest
// value in range; seconds round down to even.
FatStamp fat_stamp(const LocalTime& time);

// The moment a stamp's date and two-second time stand for (its hundredths aside).
LocalTime time_of_stamp(std::uint16_t date, std::uint16_t time);

}  // namespace velm::fat
