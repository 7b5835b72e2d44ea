#include "store/day_date.h"

namespace pm {

// Day 0 is 28 November 1973, which is day 720896 of the proleptic Gregorian
// count that starts at 1 March of year 0; the rest is the classic
// century / four-year / month split of that count.
Date DayToDate(std::uint16_t day_number) {
  const std::uint32_t k = 4u * day_number + 2883583u;
  const std::uint32_t century = k / 146097u;
  const std::uint32_t j = 4u * ((k % 146097u) / 4u) + 3u;
  std::uint32_t year = 100u * century + j / 1461u;
  const std::uint32_t d = ((j % 1461u) + 4u) / 4u;
  const std::uint32_t m = 5u * d - 3u;
  std::uint32_t month = m / 153u;
  const std::uint32_t day = ((m % 153u) + 5u) / 5u;
  if (month < 10u) {
    month += 3u;
  } else {
    month -= 9u;
    year += 1u;
  }
  return Date{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day)};
}

std::string RaceDateLabel(std::uint16_t day_number) {
  static constexpr const char* kWeekdays = "Wed Thu Fri Sat Sun Mon Tue ";
  static constexpr const char* kMonths = "Jan-Feb-Mar-Apr-May-Jun-Jul-Aug-Sep-Oct-Nov-Dec-";
  const Date date = DayToDate(day_number);
  std::string label(kWeekdays + 4 * (day_number % 7), 4);
  const std::string dd = std::to_string(date.day + 100);
  label += dd.substr(dd.size() - 2);
  label += '-';
  label.append(kMonths + 4 * (date.month - 1), 4);
  label += std::to_string(date.year);
  return label;
}

}  // namespace pm
