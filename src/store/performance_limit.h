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
  // Keep for a line the caller knows holds neither corner byte (0xDA,
  // 0xC0), so neither a box's top nor its bottom: the same answer without
  // looking for them.
  bool KeepPlain(std::string_view line);
  // What Keep does with any line that holds neither corner byte of a box's
  // top and bottom (0xDA, 0xC0), as things stand: 1 when it keeps such
  // lines (outside a box), -1 when it drops them all (the box's lines used
  // up), 0 when it must see each one. Such lines leave it as it is as far as
  // later lines tell.
  int Settled() const { return !in_box_ ? 1 : count_ >= limit_ ? -1 : 0; }

 private:
  int limit_;
  bool in_box_ = false;
  int count_ = 0;
};

}  // namespace pm
