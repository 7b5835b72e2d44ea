/*
 * Turns each drawing call into one JSON object on its own line, and answers size questions from
 * the numbers given at construction. Records go out through WriteRaw, which adds the newline and
 * throws once the stream has failed. No order of calls is checked: text outside a document is
 * recorded like any other.
 */
#include "platform/trace_canvas.h"

#include <cstdio>

#include "store/cp437.h"

namespace pm {

std::string JsonString(std::string_view utf8) {
  std::string s = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\b': s += "\\b"; break;
      case '\f': s += "\\f"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
          s += esc;
        } else {
          s += c;
        }
    }
  }
  s += '"';
  return s;
}

TraceCanvas::TraceCanvas(std::ostream& out, int width, int height, int dpi)
    : out_(out), width_(width), height_(height), dpi_(dpi) {}

void TraceCanvas::SetOrientation(Orientation o) {
  landscape_ = o == Orientation::Landscape;
  WriteRaw(landscape_ ? R"({"op":"orientation","value":"landscape"})" : R"({"op":"orientation","value":"portrait"})");
}

// A 4800 by 6300 area answers 6300 by 4800 in landscape.
int TraceCanvas::PrintableWidth() { return landscape_ ? height_ : width_; }
int TraceCanvas::PrintableHeight() { return landscape_ ? width_ : height_; }

void TraceCanvas::BeginDoc() { WriteRaw(R"({"op":"begin"})"); }

void TraceCanvas::SetFont(const std::string& name, int points, bool bold) {
  WriteRaw(R"({"op":"font","name":)" + JsonString(name) + R"(,"size":)" + std::to_string(points) + R"(,"bold":)" +
           (bold ? "true" : "false") + "}");
}

void TraceCanvas::TextOut(int x, int y, std::string_view text) {
  WriteRaw(R"({"op":"text","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"s":)" +
           JsonString(Cp437ToUtf8(text)) + "}");
}

void TraceCanvas::NewPage() { WriteRaw(R"({"op":"newpage"})"); }
void TraceCanvas::EndDoc() { WriteRaw(R"({"op":"end"})"); }

void TraceCanvas::WriteRaw(std::string_view json) {
  out_ << json << '\n';
  if (!out_) throw PrinterError("Cannot write the trace");
}

}  // namespace pm
