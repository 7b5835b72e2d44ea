/*
 * Chooses how many lines a schedule page holds, in multiples of four, and whether one page, two or
 * several are needed.
 */
#include "schedule/schedule_layout.h"

#include <algorithm>

namespace pm {
namespace {
int RoundUp4(int n) { return (n + 3) / 4 * 4; }
// Into 32..64, down to a multiple of 4.
int PageSize(int n) { return std::clamp(n, 32, 64) / 4 * 4; }
}  // namespace

ScheduleLayout ChooseScheduleLayout(int optimum, int maximum, int count) {
  int o = PageSize(optimum), m = PageSize(maximum);
  if (m < o) o = m;
  if (o >= count) return {o, ScheduleKind::OnePage};
  if (m >= count) return {RoundUp4(count), ScheduleKind::OnePage};
  if (count <= 2 * m) {
    // With o 32, m 40 and count 70: 72 / 2 gives 36 lines a page.
    int half = RoundUp4(RoundUp4(count) / 2);
    return {std::clamp(half, o, m), ScheduleKind::TwoPages};
  }
  return {o, ScheduleKind::SeveralPages};
}

}  // namespace pm
