#include "fat/fat_time.h"

#include <algorithm>

namespace velm::fat {
namespace {

constexpr int first_year = 1980;
constexpr int last_year = 2107;
constexpr int months = 12;
constexpr int longest_month = 31;
constexpr int last_hour = 23;
constexpr int last_minute = 59;
constexpr int last_second = 59;
constexpr int hundredths_per_second = 100;
constexpr unsigned year_shift = 9;
constexpr unsigned month_shift = 5;
constexpr unsigned hour_shift = 11;
constexpr unsigned minute_shift = 5;

}  // namespace

FatStamp fat_stamp(const LocalTime& time) {
  LocalTime t = time;
  if (t.year < first_year) {
    t = LocalTime{.year = first_year, .month = 1, .day = 1};
  } else if (t.year > last_year) {
    t = LocalTime{.year = last_year,
                  .month = months,
                  .day = longest_month,
                  .hour = last_hour,
                  .minute = last_minute,
                  .second = last_second};
  }
  // Second 60 becomes 59 here, so a leap second packs like the second before it.
  t.month = std::clamp(t.month, 1, months);
  t.day = std::clamp(t.day, 1, longest_month);
  t.hour = std::clamp(t.hour, 0, last_hour);
  t.minute = std::clamp(t.minute, 0, last_minute);
  t.second = std::clamp(t.second, 0, last_second);
  FatStamp stamp;
  stamp.date = static_cast<std::uint16_t>((t.year - first_year) << year_shift |
                                          t.month << month_shift | t.day);
  stamp.time =
      static_cast<std::uint16_t>(t.hour << hour_shift | t.minute << minute_shift | t.second / 2);
  // Second 31 packs as 15 and leaves 100 hundredths, and 15 * 2 + 1 gives 31 back.
  stamp.hundredths = static_cast<std::uint8_t>(t.second % 2 * hundredths_per_second);
  return stamp;
}

LocalTime time_of_stamp(std::uint16_t date, std::uint16_t time) {
  constexpr unsigned five_bits = 0x1F;
  constexpr unsigned four_bits = 0x0F;
  constexpr unsigned six_bits = 0x3F;
  return LocalTime{.year = first_year + (date >> year_shift),
                   .month = static_cast<int>(date >> month_shift & four_bits),
                   .day = static_cast<int>(date & five_bits),
                   .hour = time >> hour_shift,
                   .minute = static_cast<int>(time >> minute_shift & six_bits),
                   .second = static_cast<int>(time & five_bits) * 2};
}

}  // namespace velm::fat
