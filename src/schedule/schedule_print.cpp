#include "schedule/schedule_print.h"

#include <set>
#include <string_view>

#include "store/track_groups.h"

namespace pm {
namespace {

constexpr int kDesignDpi = 600;  // the positions below are pixels of such a device
constexpr int kHeadingX = 525, kHeadingY = 75, kFirstLineY = 325;

// A report's track code is characters 4..6 of its name, a schedule line's
// characters 20..22; only whole codes take part.
std::string_view TrackOfName(std::string_view name) {
  std::string_view code = TrackCode(name);
  return code.size() == 3 ? code : std::string_view();
}
std::string_view TrackOfLine(std::string_view line) {
  return line.size() >= 22 ? line.substr(19, 3) : std::string_view();
}

}  // namespace

std::vector<std::string> FilterSchedule(const std::vector<std::string>& table, const std::vector<ListItem>& items) {
  std::set<std::string_view, std::less<>> tracks;
  for (const ListItem& item : items)
    if (item.checked && !TrackOfName(item.name).empty()) tracks.insert(TrackOfName(item.name));
  std::vector<std::string> out;
  if (tracks.empty()) return out;
  for (const std::string& line : table) {
    std::string_view code = TrackOfLine(line);
    if (!code.empty() && tracks.count(code)) out.push_back(line);
  }
  return out;
}

void PrintSchedule(const std::vector<std::string>& lines, const ScheduleLayout& layout, const std::string& heading,
                   bool two_up, Canvas& canvas) {
  if (lines.empty() || layout.lines_per_page <= 0) return;
  canvas.BeginDoc();
  try {
    const int width = canvas.PrintableWidth(), height = canvas.PrintableHeight();
    const int dpi = canvas.Resolution();
    auto scaled = [dpi](int pixels) { return static_cast<int>(static_cast<long long>(pixels) * dpi / kDesignDpi); };
    const int per_page = layout.lines_per_page;
    // Four lines take four pitches and a gap: a page of L lines fills 15/16
    // of the height (0.9375 H / (1.0625 L), exact in integers).
    const int pitch = static_cast<int>(15LL * height / (17LL * per_page));
    const int gap = pitch / 4;
    const bool halves = layout.kind == ScheduleKind::TwoPages && two_up;

    int on_page = 0, x_offset = 0, y = 0;
    for (const std::string& line : lines) {
      if (on_page == per_page) {
        on_page = 0;
        if (halves)
          x_offset = width / 2;
        else
          canvas.NewPage();
      }
      if (on_page == 0) {
        canvas.SetFont("Courier New", 18, true);
        canvas.TextOut(scaled(kHeadingX) + x_offset, scaled(kHeadingY), heading);
        canvas.SetFont("Courier New", 12, true);
        y = scaled(kFirstLineY) + gap / 2;
      }
      ++on_page;
      std::string text(8, ' ');
      if (line.size() > 8) text += line.substr(8, 32);
      canvas.TextOut(x_offset, y, text);
      y += pitch;
      if (on_page % 4 == 0) y += gap;
    }
    canvas.EndDoc();
  } catch (...) {
    canvas.Abort();
    throw;
  }
}

}  // namespace pm
