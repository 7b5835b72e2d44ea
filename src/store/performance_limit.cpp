#include "store/performance_limit.h"

#include <algorithm>
#include <cstddef>

namespace pm {
namespace {

constexpr std::size_t kLineCapacity = 127;
constexpr std::size_t kBarColumn1 = 41;  // characters 42 and 64, counted from 0
constexpr std::size_t kBarColumn2 = 63;
constexpr unsigned char kBar = 0xB3;

// "┌────────┬───────" and "└────────┴────────────┘" in CP437.
constexpr std::string_view kBoxTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr std::string_view kBoxBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
static_assert(kBoxTop.size() == 17 && kBoxBottom.size() == 23);

unsigned char At(std::string_view line, std::size_t i) {
  return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
}

}  // namespace

PerformanceLimit::PerformanceLimit(int limit) : limit_(std::clamp(limit, 1, 14)) {}

std::string_view PerformanceLimit::Cut(std::string_view line) { return line.substr(0, kLineCapacity); }

bool PerformanceLimit::Keep(std::string_view line) {
  if (line.find(kBoxTop) != std::string_view::npos) {
    in_box_ = true;
    count_ = 0;
  }
  if (line.find(kBoxBottom) != std::string_view::npos) {
    in_box_ = false;
    count_ = 0;
  }
  return KeepPlain(line);
}

bool PerformanceLimit::KeepPlain(std::string_view line) {
  const bool performance = At(line, kBarColumn1) == kBar && At(line, kBarColumn2) == kBar;
  if (in_box_ && performance) ++count_;
  return !(count_ > limit_ || (in_box_ && count_ == limit_ && !performance));
}

}  // namespace pm
