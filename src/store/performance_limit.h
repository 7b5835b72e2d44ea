// The rule that shortens an E report to a number of performance lines per
// graph box, a line at a time, so that it runs both over a twin file and
// inside the split as the lines go by.
#pragma once
#include <string_view>

namespace pm {

class PerformanceLimit {
 public:
  explicit PerformanceLimit(int limit);  // brought into 1..14

  // The part of a line the shortened report keeps: its first 127 characters.
  static std::string_view Cut(std::string_view line);
  // Feeds the next line of the full report (cut); true when it stays.
  bool Keep(std::string_view line);

 private:
  int limit_;
  bool in_box_ = false;
  int count_ = 0;
};

}  // namespace pm
