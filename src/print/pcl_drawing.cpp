#include "print/pcl_drawing.h"

#include <cmath>
#include <string_view>

namespace pm {

namespace {

// Courier's ascent (the top of the cell to the baseline) is about 0.83 of
// its size, as the canvases' monospaced faces have it.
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
    for (const PclText& t : sheet.texts) {
      if (t.text.empty()) continue;
      const double x = left + Pixels(g.origin_x + t.x);
      const int y = static_cast<int>(std::lround(top + Pixels(g.origin_y + t.y) - ascent));
      // Each character at its own place: the canvases round a font's size
      // to their pixels, and its advance with it, which along a line would
      // add up to a column's width.
      for (std::size_t i = 0; i < t.text.size(); ++i) {
        if (t.text[i] == ' ') continue;
        canvas_.TextOut(static_cast<int>(std::lround(x + Pixels(i * advance))), y,
                        std::string_view(t.text).substr(i, 1));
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
