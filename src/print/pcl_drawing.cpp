#include "print/pcl_drawing.h"

#include <cmath>
#include <string_view>

namespace pm {

namespace {

// Courier's advance is 0.6 of its size; its ascent (the top of the cell to
// the baseline) about 0.83, as the canvases' monospaced faces have them.
constexpr double kCourierAdvance = 0.6;
constexpr double kCourierAscent = 0.833;

class SheetDrawer {
 public:
  explicit SheetDrawer(Canvas& canvas) : canvas_(canvas), dpi_(canvas.Resolution()) {}

  void Draw(const PclSheet& sheet) {
    const PclPageGeometry g = GeometryOf(sheet);
    const int points = std::max(1, static_cast<int>(sheet.points));
    canvas_.SetFont("Courier New", points, sheet.stroke_weight > 0);
    // The PCL page centred on what the canvas can print.
    const double left = (canvas_.PrintableWidth() - Pixels(g.width)) / 2.0;
    const double top = (canvas_.PrintableHeight() - Pixels(g.height)) / 2.0;
    const double ascent = kCourierAscent * points * dpi_ / 72.0;
    const double advance = CharacterAdvance(sheet);
    const bool own_pitch = std::fabs(kCourierAdvance * points * 10.0 - advance) < 0.5;
    for (const PclText& t : sheet.texts) {
      if (t.text.empty()) continue;
      const double x = left + Pixels(g.origin_x + t.x);
      const int y = static_cast<int>(std::lround(top + Pixels(g.origin_y + t.y) - ascent));
      if (own_pitch) {
        canvas_.TextOut(static_cast<int>(std::lround(x)), y, t.text);
        continue;
      }
      const std::string_view text(t.text);
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        canvas_.TextOut(static_cast<int>(std::lround(x + Pixels(i * advance))), y, text.substr(i, 1));
      }
    }
  }

 private:
  double Pixels(double decipoints) const { return decipoints * dpi_ / 720.0; }

  Canvas& canvas_;
  int dpi_;
};

}  // namespace

void DrawPclSheets(const std::vector<PclSheet>& sheets, Canvas& canvas) {
  const bool landscape = !sheets.empty() && sheets.front().landscape;
  canvas.SetOrientation(landscape ? Orientation::Landscape : Orientation::Portrait);
  canvas.BeginDoc();
  try {
    SheetDrawer drawer(canvas);
    bool first = true;
    for (const PclSheet& sheet : sheets) {
      if (!first) canvas.NewPage();
      first = false;
      drawer.Draw(sheet);
    }
  } catch (...) {
    canvas.Abort();
    throw;
  }
  canvas.EndDoc();
}

}  // namespace pm
