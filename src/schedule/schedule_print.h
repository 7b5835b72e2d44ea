// Printing the post-time schedule of the checked reports' tracks.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "print/canvas.h"
#include "schedule/schedule_layout.h"
#include "store/catalogue.h"

namespace pm {

struct ScheduleOptions {
  int optimum = 32;
  int maximum = 64;
  bool two_up = false;  // committed value; the print reads the check box itself
};

// The schedule lines whose track code (positions 20..22) equals the track
// code of a checked item, in table order.
std::vector<std::string> FilterSchedule(const std::vector<std::string>& table, const std::vector<ListItem>& items);

// Draws `lines` on `canvas` (which begins and ends the document); heading is
// the race date caption. Positions are those of a 600-dpi device, scaled by
// the canvas resolution / 600.
void PrintSchedule(const std::vector<std::string>& lines, const ScheduleLayout& layout, const std::string& heading,
                   bool two_up, Canvas& canvas);

}  // namespace pm
