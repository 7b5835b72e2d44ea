// Paging the post-time schedule.
#pragma once

namespace pm {

enum class ScheduleKind { OnePage, TwoPages, SeveralPages };

struct ScheduleLayout {
  int lines_per_page = 0;
  ScheduleKind kind = ScheduleKind::OnePage;
};

ScheduleLayout ChooseScheduleLayout(int optimum, int maximum, int count);

}  // namespace pm
