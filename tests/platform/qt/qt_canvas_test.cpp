/*
 * Draws through QtPrinterCanvas into PDF files and reads them back with the poppler command line
 * tools, so the checks cover the finished document and not just the calls. A canvas wraps a
 * QPrinter, is given its file by SelectPdf, and takes text only between BeginDoc and EndDoc or
 * Abort. The tests cover page size and margins, CP437 decoding, font and text position, and the
 * PrinterError raised when a document cannot begin or was never begun.
 */
#include "platform/qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <QPrinter>

#include <regex>

#include "platform/platform_test_support.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

class PdfCanvasTest : public ::testing::Test {
 protected:
  // Runs once, ahead of the first test: Qt needs its application object before a QPrinter is made
  // and fonts are used.
  static void SetUpTestSuite() { test::EnsureGuiApp(); }

  // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a failed
  // command the output is still returned and the test goes on.
  std::string Tool(const std::string& command_line) {
    test::CommandResult r = RunCommand(command_line);
    EXPECT_EQ(r.status, 0) << command_line << "\n" << r.output;
    return r.output;
  }

  TempDir dir_;
};

TEST_F(PdfCanvasTest, LetterAt600DpiInBothOrientations) {
  // Declared before the canvas that is built on it, so the printer is destroyed after it; the
  // other tests keep this order.
  QPrinter canvas_printer(QPrinter::HighResolution);
  QtPrinterCanvas canvas(canvas_printer);
  canvas.SelectPdf(dir_ / "x.pdf");
  EXPECT_EQ(canvas.Resolution(), 600);
  canvas.SetOrientation(Orientation::Portrait);
  EXPECT_EQ(canvas.PrintableWidth(), 4934);  // 8.5 in less two 10-point margins
  // 11 inches are 6600 pixels. A 10-point margin is 83.3 pixels, and the expected value fits
  // margins rounded to 83 each: 6600 - 2 * 83 = 6434.
  EXPECT_EQ(canvas.PrintableHeight(), 6434);
  canvas.SetOrientation(Orientation::Landscape);
  EXPECT_EQ(canvas.PrintableWidth(), 6434);
  EXPECT_EQ(canvas.PrintableHeight(), 4934);

  canvas.SelectPdf(dir_ / "y.pdf", 1200);
  EXPECT_EQ(canvas.Resolution(), 1200);
  // 11 inches at 1200 dpi are 13200 pixels, and a margin of 166.7 rounds to 167: 13200 - 2 * 167 =
  // 12866.
  EXPECT_EQ(canvas.PrintableWidth(), 12866);  // landscape is kept
}

TEST_F(PdfCanvasTest, DrawsCp437TextInBoldMonospaceOnPagesOfLetter) {
  const std::filesystem::path pdf = dir_ / "out.pdf";
  QPrinter canvas_printer(QPrinter::HighResolution);
  QtPrinterCanvas canvas(canvas_printer);
  canvas.SelectPdf(pdf);
  canvas.SetOrientation(Orientation::Portrait);
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 9, true);
  const int pitch = 75;  // device pixels at 600 dpi, one 9-point line
  // pdftotext's -fixed takes the character width: 0.6 em of 9 points.
  canvas.TextOut(0, 0, "\xC9\xCD\xCD\xCD\xCD\xBB");
  // The space after the first \xBA also ends the hex escape, which would otherwise take A and B as
  // further digits.
  canvas.TextOut(0, pitch, "\xBA AB \xBA  col2  7.0f");
  canvas.TextOut(0, 2 * pitch, "\xC8\xCD\xCD\xCD\xCD\xBC");
  canvas.NewPage();
  canvas.TextOut(0, 0, "second sheet \xB0\xB1\xB2\xDB");
  canvas.EndDoc();

  const std::string info = Tool("pdfinfo " + ShellQuote(pdf.string()));
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
  EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;

  const std::string fonts = Tool("pdffonts " + ShellQuote(pdf.string()));
  // Courier New is asked for, but this expects Liberation Mono, which has the same character
  // widths. A machine without that font fails here.
  EXPECT_NE(fonts.find("LiberationMono-Bold"), std::string::npos) << fonts;

  // Every line starts two characters in: the 10-point margin.
  const std::string text = Tool("pdftotext -layout -fixed 5.4 " + ShellQuote(pdf.string()) + " -");
  // The margin of 10 points over 5.4 points a character is about 1.9, which gives the two leading
  // spaces.
  EXPECT_NE(text.find("  ╔════╗\n  ║ AB ║  col2  7.0f\n  ╚════╝\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\f"), std::string::npos);
  EXPECT_NE(text.find("second sheet ░▒▓█"), std::string::npos) << text;
}

TEST_F(PdfCanvasTest, TextPositionIsItsTopLeftCorner) {
  const std::filesystem::path pdf = dir_ / "pos.pdf";
  QPrinter canvas_printer(QPrinter::HighResolution);
  QtPrinterCanvas canvas(canvas_printer);
  canvas.SelectPdf(pdf);
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 12, true);
  canvas.TextOut(600, 1200, "Marker");  // one and two inches into the printable area
  canvas.EndDoc();

  const std::string bbox = Tool("pdftotext -bbox " + ShellQuote(pdf.string()) + " -");
  std::smatch m;
  // The match results point into bbox, so the tool's output has to be kept in a named string while
  // m is read.
  ASSERT_TRUE(std::regex_search(
      bbox, m, std::regex(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">Marker<)re")))
      << bbox;
  // In points: the 10-point margin plus the position, 72 points to the inch.
  EXPECT_NEAR(std::stod(m[1]), 10 + 72, 1.0);
  EXPECT_NEAR(std::stod(m[2]), 10 + 144, 1.5);  // the top of the text, not its baseline (about 10 points lower)
}

TEST_F(PdfCanvasTest, ClearErrorsWhenTheDocumentCannotBegin) {
  QPrinter none_printer(QPrinter::HighResolution);
  QtPrinterCanvas none(none_printer);
  try {
    cupsSetServer((dir_ / "no-cupsd.sock").c_str());  // no print service at all
    none.BeginDoc();
    FAIL() << "began without a printer";
  } catch (const PrinterError& e) {
    EXPECT_STREQ(e.what(), "The print service is not running.");
  }
  cupsSetServer(nullptr);

  QPrinter bad_file_printer(QPrinter::HighResolution);
  QtPrinterCanvas bad_file(bad_file_printer);
  // SelectPdf must accept this path without an exception; the missing folder is to be reported by
  // BeginDoc.
  bad_file.SelectPdf(dir_ / "missing-folder/out.pdf");
  EXPECT_THROW(bad_file.BeginDoc(), PrinterError);

  QPrinter not_begun_printer(QPrinter::HighResolution);
  QtPrinterCanvas not_begun(not_begun_printer);
  not_begun.SelectPdf(dir_ / "never.pdf");
  // Selecting a file does not begin a document, so drawing and ending must both throw here and not
  // pass unnoticed.
  EXPECT_THROW(not_begun.TextOut(0, 0, "x"), PrinterError);
  EXPECT_THROW(not_begun.EndDoc(), PrinterError);
}

TEST_F(PdfCanvasTest, AbortEndsTheDocumentAndTheCanvasCanBeginAgain) {
  QPrinter canvas_printer(QPrinter::HighResolution);
  QtPrinterCanvas canvas(canvas_printer);
  canvas.SelectPdf(dir_ / "a.pdf");
  canvas.BeginDoc();
  canvas.TextOut(0, 0, "cut short");
  // Abort has to close the open document, since the same canvas is then given a new file and begun
  // again.
  canvas.Abort();
  canvas.SelectPdf(dir_ / "b.pdf");
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 9, true);
  canvas.TextOut(0, 0, "again");
  canvas.EndDoc();
  EXPECT_NE(Tool("pdftotext " + ShellQuote((dir_ / "b.pdf").string()) + " -").find("again"), std::string::npos);
}

}  // namespace
}  // namespace pm
