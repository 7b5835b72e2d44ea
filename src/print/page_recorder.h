// The pages of a driver layout kept as what is drawn on each, for a preview
// that paints only the pages it shows: the layout runs once without any
// painting, and a page is drawn from its record when it is looked at.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "print/canvas.h"

namespace pm {

struct RecordedText {
  int x = 0, y = 0;
  int font = 0;      // index into RecordedPages::fonts
  std::string text;  // CP437
};

struct RecordedFont {
  std::string name;
  int points = 0;
  bool bold = false;
};

struct RecordedPages {
  std::vector<RecordedFont> fonts;
  std::vector<std::vector<RecordedText>> pages;
};

// Takes the paper's measures from `geometry` (the printer the pages would be
// printed on; its document is never begun) and keeps every text drawn.
class PageRecorder : public Canvas {
 public:
  explicit PageRecorder(Canvas& geometry) : geometry_(geometry) {}

  void SetOrientation(Orientation o) override { geometry_.SetOrientation(o); }
  int PrintableWidth() override { return geometry_.PrintableWidth(); }
  int PrintableHeight() override { return geometry_.PrintableHeight(); }
  int Resolution() override { return geometry_.Resolution(); }
  void BeginDoc() override;
  void SetFont(const std::string& name, int points, bool bold) override;
  void TextOut(int x, int y, std::string_view text) override;
  void NewPage() override;
  void EndDoc() override {}

  RecordedPages& pages() { return pages_; }

 private:
  Canvas& geometry_;
  RecordedPages pages_;
  int font_ = -1;
};

}  // namespace pm
