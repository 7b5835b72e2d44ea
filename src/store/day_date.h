// Day numbers of the data file: day 0 is Wed 28-Nov-1973.
#pragma once
#include <cstdint>
#include <string>

namespace pm {

struct Date {
  std::uint16_t year;
  std::uint16_t month;  // 1..12
  std::uint16_t day;    // 1..31
};

Date DayToDate(std::uint16_t day_number);
// "Www DD-Mmm-YYYY", e.g. "Thu 26-Nov-2015".
std::string RaceDateLabel(std::uint16_t day_number);

}  // namespace pm
