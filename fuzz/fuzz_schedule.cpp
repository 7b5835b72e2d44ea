// The schedule list and its pages: any list file is read into lines of at
// most 63 characters, filtered by the track codes of some of its own lines,
// laid out by any optimum and maximum and drawn on the trace canvas.
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/trace_canvas.h"
#include "schedule/schedule_layout.h"
#include "schedule/schedule_print.h"
#include "store/catalogue.h"
#include "store/report_split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int optimum = data[0] % 80, maximum = data[1] % 80;
  const bool two_up = data[2] & 1;
  const std::size_t every = 1 + data[3] % 4;
  const auto file =
      pm::fuzz::WriteScratch("DuzaDump.LST", std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
  const std::vector<std::string> table = pm::ReadScheduleList(file);
  for (const std::string& line : table) PM_FUZZ_CHECK(line.size() <= 63);

  // Checked reports named after the tracks of every `every`-th line.
  std::vector<pm::ListItem> items;
  for (std::size_t i = 0; i < table.size(); i += every)
    if (table[i].size() >= 22) items.push_back({"A1x" + table[i].substr(19, 3) + "01", true});
  const std::vector<std::string> lines = pm::FilterSchedule(table, items);
  PM_FUZZ_CHECK(lines.size() <= table.size());

  const pm::ScheduleLayout layout = pm::ChooseScheduleLayout(optimum, maximum, static_cast<int>(lines.size()));
  if (lines.empty()) return 0;
  PM_FUZZ_CHECK(layout.lines_per_page > 0);
  std::ostringstream trace;
  pm::TraceCanvas canvas(trace, 4934, 6434, 600);
  pm::PrintSchedule(lines, layout, "Race Date", two_up, canvas);
  return 0;
}
