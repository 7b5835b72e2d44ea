/*
 * Checks the text trace that TraceCanvas writes in place of drawing: one JSON object on a line for
 * each drawing or document call, in call order. The first test makes the calls by hand, the second
 * tries JsonString alone, and the last lets WinPrintFile drive the canvas from a small print file.
 * The last therefore pins down the renderer's layout as well, and a change to its fonts or spacing
 * shows up here.
 */
#include "platform/trace_canvas.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "print/page_renderer.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

// getline drops the line ends, and a newline at the very end of the trace adds no empty entry to
// the list.
std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(TraceCanvas, WritesOneJsonObjectPerCall) {
  std::ostringstream out;
  TraceCanvas canvas(out, 5100, 6600, 600);
  // Queries of size and resolution leave no line in the trace; the expected list below has none
  // for them.
  EXPECT_EQ(canvas.PrintableWidth(), 5100);
  canvas.SetOrientation(Orientation::Landscape);
  EXPECT_EQ(canvas.PrintableWidth(), 6600);  // landscape swaps the sides
  EXPECT_EQ(canvas.PrintableHeight(), 5100);
  EXPECT_EQ(canvas.Resolution(), 600);
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 7, true);
  canvas.TextOut(157, 79, "\xC9\xCD\xBB \"q\" \\ \x01");
  canvas.TextOut(157, 185, "");
  canvas.NewPage();
  // Raw text comes out unchanged on a line of its own, so the caller has to supply a complete JSON
  // object.
  canvas.WriteRaw(R"({"op":"layout","count":0})");
  canvas.EndDoc();
  // Orientation is traced outside a document too: this call follows EndDoc and still adds the last
  // line.
  canvas.SetOrientation(Orientation::Portrait);
  EXPECT_EQ(canvas.PrintableWidth(), 5100);

  // CP437 decoded to UTF-8 (0x01 is the smiley glyph), quote and backslash escaped.
  EXPECT_EQ(SplitLines(out.str()), (std::vector<std::string>{
                                       R"({"op":"orientation","value":"landscape"})",
                                       R"({"op":"begin"})",
                                       R"({"op":"font","name":"Courier New","size":7,"bold":true})",
                                       "{\"op\":\"text\",\"x\":157,\"y\":79,\"s\":\"\u2554\u2550\u2557 \\\"q\\\" "
                                       "\\\\ \u263a\"}",
                                       R"({"op":"text","x":157,"y":185,"s":""})",
                                       R"({"op":"newpage"})",
                                       R"({"op":"layout","count":0})",
                                       R"({"op":"end"})",
                                       R"({"op":"orientation","value":"portrait"})",
                                   }));
}

TEST(TraceCanvas, JsonStringsEscapeControlCharacters) {
  EXPECT_EQ(JsonString("a\tb\nc\x01\x1f"), R"("a\tb\nc\u0001\u001f")");
  EXPECT_EQ(JsonString("\xE2\x95\x94"), "\"\xE2\x95\x94\"");  // UTF-8 passes as it is
}

TEST(TraceCanvas, RendererTraceOfAPortraitPage) {
  test::TempDir dir;
  // The form feed and the line ends do not reach the trace. The two empty lines between A and B
  // come out as one empty text, at y = 78 + 2 * 120 = 318.
  test::WriteAll(dir / "Pacemark.PRN", "\f@A01SAR\r\nA\r\n\r\n\r\nB\r\n");
  std::ostringstream out;
  TraceCanvas canvas(out, 5100, 6600, 600);
  // Starts as true so that the false expected at the end can come only from WinPrintFile; if it
  // returned no value, value_or would keep the true.
  bool legal = true;
  legal = WinPrintFile(dir / "Pacemark.PRN", 'J', canvas).value_or(legal);
  // Letter at 600 dpi: device 4781 x 6285, column x 677, first y 78. Two
  // blocks make one column of four lines with a separator; pitch capped at 120.
  EXPECT_EQ(SplitLines(out.str()), (std::vector<std::string>{
                                       R"({"op":"orientation","value":"portrait"})",
                                       R"({"op":"begin"})",
                                       R"({"op":"font","name":"Courier New","size":9,"bold":true})",
                                       R"({"op":"text","x":677,"y":78,"s":"@A01SAR"})",
                                       R"({"op":"text","x":677,"y":198,"s":"A"})",
                                       R"({"op":"text","x":677,"y":318,"s":""})",
                                       R"({"op":"text","x":677,"y":438,"s":"B"})",
                                       R"({"op":"end"})",
                                   }));
  EXPECT_FALSE(legal);
}

}  // namespace
}  // namespace pm
