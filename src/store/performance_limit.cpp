#include "store/performance_limit.h"

#include <algorithm>
#include <cstddef>

namespace pm {
namespace {

// "┌────────┬───────" and "└────────┴────────────┘" in CP437.
constexpr std::string_view kBoxTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr std::string_view kBoxBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
static_assert(kBoxTop.size() == 17 && kBoxBottom.size() == 23);

}  // namespace

PerformanceLimit::PerformanceLimit(int limit) : limit_(std::clamp(limit, 1, 14)) {}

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

}  // namespace pm
