#include "print/page_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "print/column_split.h"
#include "print/print_page_reader.h"

namespace pm {
namespace {

// Logical units: the page is 7200 x 5400 (landscape) or 5400 x 7200.
struct WinLayout {
  Orientation orientation;
  int points;
  int lines_per_column;
  int logical_width, logical_height;
  bool width_by_15_16;  // else the height takes 15/16 and the width 20/21
  int x_left, x_right;  // x_right in landscape only
};

constexpr WinLayout kLayoutG = {Orientation::Landscape, 7, 90, 7200, 5400, false, 180, 4050};
constexpr WinLayout kLayoutH = {Orientation::Portrait, 7, 120, 5400, 7200, true, 1230, 0};
constexpr WinLayout kLayoutJ = {Orientation::Portrait, 9, 90, 5400, 7200, true, 765, 0};

constexpr int kFirstLineY = 90;
constexpr int kMaxPitch = 120;        // device pixels
constexpr int kLongPaperShift = 360;  // logical units, landscape only

const WinLayout* LayoutFor(char letter) {
  switch (letter) {
    case 'G': return &kLayoutG;
    case 'H': return &kLayoutH;
    case 'I':
    case 'J': return &kLayoutJ;
    default: return nullptr;
  }
}

// The sizes are kept as 16-bit values and scaled in extended precision, so
// the positions match the device to the pixel.
std::uint16_t By15_16(int printable) { return static_cast<std::uint16_t>(printable * 15 / 16); }
std::uint16_t By20_21(int printable) {
  long double scaled = std::trunc(static_cast<long double>(printable) * 0.952380952380952381L);
  return static_cast<std::uint16_t>(static_cast<long long>(scaled));
}

// Legal and similar shapes, but not letter or A4.
bool IsLongPage(Canvas& canvas) {
  int w = canvas.PrintableWidth(), h = canvas.PrintableHeight();
  int longer = std::max(w, h), shorter = std::min(w, h);
  if (shorter <= 0) return false;
  return static_cast<double>(longer) / static_cast<double>(shorter) > 35.0 / 24.0;
}

class PageRenderer {
 public:
  PageRenderer(const WinLayout& layout, Canvas& canvas) : layout_(layout), canvas_(canvas) {
    int pw = canvas.PrintableWidth(), ph = canvas.PrintableHeight();
    device_width_ = layout.width_by_15_16 ? By15_16(pw) : By20_21(pw);
    device_height_ = layout.width_by_15_16 ? By20_21(ph) : By15_16(ph);
  }

  // Lays a page out on as many sheets as it needs; the first sheet of every
  // page but the job's first is started here, so a skipped page never leaves
  // an empty sheet behind.
  void RenderPage(const std::vector<std::string>& lines) {
    if (lines.size() < 2) return;
    std::vector<Block> blocks = FindBlocks(lines);
    if (blocks.empty()) return;
    int columns = ColumnCount(static_cast<int>(lines.size()), layout_.lines_per_column);
    ColumnSplit split = ChooseSplit(blocks, columns);
    int n = static_cast<int>(split.first_block.size());
    auto column = [&](int c, int logical_x) { PrintColumn(lines, blocks, split, c, logical_x); };

    if (printed_any_) canvas_.NewPage();
    printed_any_ = true;
    long_paper_ = IsLongPage(canvas_);
    if (layout_.orientation == Orientation::Portrait) {
      for (int c = 0; c < n; ++c) {
        if (c > 0) canvas_.NewPage();
        column(c, layout_.x_left);
      }
    } else {
      int shift = *long_paper_ ? kLongPaperShift : 0;
      for (int c = 0; c < n; c += 2) {
        if (c > 0) canvas_.NewPage();
        column(c, layout_.x_left + shift);
        if (c + 1 < n) column(c + 1, layout_.x_right + shift);
      }
    }
  }

  // The long-paper test of the last page laid out.
  std::optional<bool> long_paper() const { return long_paper_; }

 private:
  int ToDeviceX(int x) const {
    long double scale = static_cast<long double>(device_width_) / layout_.logical_width;
    return static_cast<int>(std::trunc(scale * x));
  }
  int ToDeviceY(int y) const {
    long double scale = static_cast<long double>(device_height_) / layout_.logical_height;
    return static_cast<int>(std::trunc(scale * y));
  }

  void PrintColumn(const std::vector<std::string>& lines, const std::vector<Block>& blocks, const ColumnSplit& split,
                   int c, int logical_x) {
    int x = ToDeviceX(logical_x), y = ToDeviceY(kFirstLineY);
    int step = std::min(RoundHalfEven(device_height_, split.line_count[c]), kMaxPitch);
    ForEachColumnLine(lines, blocks, split, c, [&](std::string_view text) {
      canvas_.TextOut(x, y, text);  // the separator line is drawn too, empty
      y += step;
    });
  }

  const WinLayout& layout_;
  Canvas& canvas_;
  std::uint16_t device_width_ = 0, device_height_ = 0;
  bool printed_any_ = false;
  std::optional<bool> long_paper_;
};

}  // namespace

std::optional<bool> WinPrintFile(const std::filesystem::path& prn, char layout, Canvas& canvas) {
  const WinLayout* l = LayoutFor(layout);
  if (!l) return std::nullopt;
  PrintPageReader reader(prn, /*stx_breaks=*/true, /*map_box_chars=*/true);
  canvas.SetOrientation(l->orientation);
  PageRenderer renderer(*l, canvas);
  canvas.BeginDoc();
  try {
    canvas.SetFont("Courier New", l->points, true);
    std::vector<std::string> lines;
    lines.reserve(kMaxPageLines);
    while (!reader.AtEnd()) {
      reader.ReadPage(lines);
      renderer.RenderPage(lines);
    }
    canvas.EndDoc();
  } catch (...) {
    canvas.Abort();
    throw;
  }
  return renderer.long_paper();
}

}  // namespace pm
