// The rule that shortens an E report to a number of performance lines per
// graph box, a line at a time, so that it runs both over a twin file and
// inside the split as the lines go by.
#pragma once
#include <cstddef>
#include <string_view>

namespace pm {

class PerformanceLimit {
 public:
  explicit PerformanceLimit(int limit);  // brought into 1..14

  // The part of a line the shortened report keeps: its first 127 characters.
  static std::string_view Cut(std::string_view line) { return line.substr(0, kLineCapacity); }
  // "┌────────┬───────" and "└────────┴────────────┘" in CP437: a line
  // that holds one starts or ends a graph box.
  static constexpr std::string_view kBoxTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
  static constexpr std::string_view kBoxBottom =
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";

  // Feeds the next line of the full report (cut); true when it stays.
  bool Keep(std::string_view line) {
    return KeepSeen(line, line.find(kBoxTop) != std::string_view::npos,
                    line.find(kBoxBottom) != std::string_view::npos);
  }
  // Keep for a line the caller has looked at already: whether it holds
  // the box's top and its bottom.
  bool KeepSeen(std::string_view line, bool top, bool bottom) {
    if (top) {
      in_box_ = true;
      count_ = 0;
    }
    if (bottom) {
      in_box_ = false;
      count_ = 0;
    }
    return KeepPlain(line);
  }
  // Keep for a line the caller knows holds neither corner byte (0xDA,
  // 0xC0), so neither a box's top nor its bottom: the same answer without
  // looking for them.
  bool KeepPlain(std::string_view line) {
    const bool performance = At(line, kBarColumn1) == kBar && At(line, kBarColumn2) == kBar;
    if (in_box_ && performance) ++count_;
    return !(count_ > limit_ || (in_box_ && count_ == limit_ && !performance));
  }
  // What Keep does with any line that holds neither corner byte of a box's
  // top and bottom (0xDA, 0xC0), as things stand: 1 when it keeps such
  // lines (outside a box), -1 when it drops them all (the box's lines used
  // up), 0 when it must see each one. Such lines leave it as it is as far as
  // later lines tell.
  int Settled() const { return !in_box_ ? 1 : count_ >= limit_ ? -1 : 0; }

 private:
  static constexpr std::size_t kLineCapacity = 127;
  static constexpr std::size_t kBarColumn1 = 41;  // characters 42 and 64, counted from 0
  static constexpr std::size_t kBarColumn2 = 63;
  static constexpr unsigned char kBar = 0xB3;
  static unsigned char At(std::string_view line, std::size_t i) {
    return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
  }
  int limit_;
  bool in_box_ = false;
  int count_ = 0;
};

}  // namespace pm
