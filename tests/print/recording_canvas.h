// A Canvas that keeps every call, for checking what a renderer draws.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "print/canvas.h"

namespace pm::test {

struct CanvasOp {
  enum Kind { kOrientation, kBegin, kFont, kText, kNewPage, kEnd, kAbort } kind;
  int x = 0, y = 0;  // text position; font size in x
  std::string s;     // text bytes; font name; orientation
};

class RecordingCanvas : public Canvas {
 public:
  // Printable area in portrait; landscape swaps it.
  RecordingCanvas(int width = 5100, int height = 6600, int dpi = 600) : w_(width), h_(height), dpi_(dpi) {}

  void SetOrientation(Orientation o) override {
    landscape_ = o == Orientation::Landscape;
    ops.push_back({CanvasOp::kOrientation, 0, 0, landscape_ ? "landscape" : "portrait"});
  }
  int PrintableWidth() override { return landscape_ ? h_ : w_; }
  int PrintableHeight() override { return landscape_ ? w_ : h_; }
  int Resolution() override { return dpi_; }
  void BeginDoc() override { ops.push_back({CanvasOp::kBegin, 0, 0, ""}); }
  void SetFont(const std::string& name, int points, bool bold) override {
    ops.push_back({CanvasOp::kFont, points, bold ? 1 : 0, name});
  }
  void TextOut(int x, int y, std::string_view text) override {
    if (fail_at_text_ >= 0 && texts() == fail_at_text_) throw PrinterError("printer gone");
    ops.push_back({CanvasOp::kText, x, y, std::string(text)});
  }
  void NewPage() override { ops.push_back({CanvasOp::kNewPage, 0, 0, ""}); }
  void EndDoc() override { ops.push_back({CanvasOp::kEnd, 0, 0, ""}); }
  void Abort() override { ops.push_back({CanvasOp::kAbort, 0, 0, ""}); }
  void SetJobName(const std::string& name) override { job_name = name; }
  int LastJobId() override { return job_id; }

  void FailAtText(int n) { fail_at_text_ = n; }
  // Sheets of text: lists of the texts drawn on each sheet.
  std::vector<std::vector<CanvasOp>> Sheets() const {
    std::vector<std::vector<CanvasOp>> sheets;
    bool begun = false;
    for (const CanvasOp& op : ops) {
      if (op.kind == CanvasOp::kBegin) begun = true;
      if (!begun) continue;
      if (op.kind == CanvasOp::kBegin || op.kind == CanvasOp::kNewPage) sheets.emplace_back();
      if (op.kind == CanvasOp::kText) sheets.back().push_back(op);
    }
    return sheets;
  }
  int texts() const {
    int n = 0;
    for (const CanvasOp& op : ops) n += op.kind == CanvasOp::kText;
    return n;
  }
  int count(CanvasOp::Kind k) const {
    int n = 0;
    for (const CanvasOp& op : ops) n += op.kind == k;
    return n;
  }

  std::vector<CanvasOp> ops;
  std::string job_name;  // as last set
  int job_id = 0;        // what LastJobId tells

 private:
  int w_, h_, dpi_;
  bool landscape_ = false;
  int fail_at_text_ = -1;
};

}  // namespace pm::test
