// A Canvas that records what is drawn as JSON lines, one object per call:
// the render and schedule traces of pacemark-cli, and a printer-free check.
#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "print/canvas.h"

namespace pm {

class TraceCanvas : public Canvas {
 public:
  // The printable area in device pixels in portrait; landscape swaps it.
  TraceCanvas(std::ostream& out, int width, int height, int dpi);

  void SetOrientation(Orientation o) override;
  int PrintableWidth() override;
  int PrintableHeight() override;
  int Resolution() override { return dpi_; }
  void BeginDoc() override;
  void SetFont(const std::string& name, int points, bool bold) override;
  void TextOut(int x, int y, std::string_view text) override;
  void NewPage() override;
  void EndDoc() override;

  // Writes `json` (one complete object) as a line of its own.
  void WriteRaw(std::string_view json);

 private:
  std::ostream& out_;
  int width_, height_, dpi_;
  bool landscape_ = false;
};

// `text` as a JSON string literal, quotes included (UTF-8 in, UTF-8 out).
std::string JsonString(std::string_view utf8);

}  // namespace pm
