/*
 * Checks the conversion of a 16-bit day number, counted from 28 November 1973, into a date and its
 * printed label. A few fixed days come first, then the whole range is compared with std::chrono.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "store/day_date.h"

namespace pm {
namespace {

// Day 34 crosses two month ends and a year end: day 2 is 30 November, day 33 is 31 December. 65535
// is the largest 16-bit number.
TEST(RaceDateLabel, KnownDays) {
  EXPECT_EQ(RaceDateLabel(0), "Wed 28-Nov-1973");
  EXPECT_EQ(RaceDateLabel(1), "Thu 29-Nov-1973");
  EXPECT_EQ(RaceDateLabel(34), "Tue 01-Jan-1974");
  EXPECT_EQ(RaceDateLabel(15338), "Thu 26-Nov-2015");
  EXPECT_EQ(RaceDateLabel(65535), "Thu 03-May-2153");
}

// Every day number against the standard library's Gregorian calendar.
TEST(DayToDate, EveryDayNumberMatchesTheCivilCalendar) {
  using namespace std::chrono;
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const sys_days day0 = 1973y / November / 28;
  int failures = 0;
  // The counter is wider than 16 bits, as a 16-bit one would wrap and never pass 65535. Five
  // failures end the loop to keep the output short.
  for (unsigned d = 0; d <= 65535 && failures < 5; ++d) {
    const sys_days when = day0 + days(d);
    const year_month_day ymd(when);
    const Date got = DayToDate(static_cast<std::uint16_t>(d));
    char label[32];
    std::snprintf(label, sizeof label, "%s %02u-%s-%04d", kDays[weekday(when).c_encoding()], unsigned(ymd.day()),
                  kMonths[unsigned(ymd.month()) - 1], int(ymd.year()));
    const bool ok = got.year == int(ymd.year()) && got.month == unsigned(ymd.month()) &&
                    got.day == unsigned(ymd.day()) && RaceDateLabel(static_cast<std::uint16_t>(d)) == label;
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "day " << d << ": got " << got.year << "-" << got.month << "-" << got.day << " / "
                    << RaceDateLabel(static_cast<std::uint16_t>(d)) << ", expected " << label;
    }
  }
}

}  // namespace
}  // namespace pm
