// The PDF canvas against the Qt printer's PDF of the same print file: the
// same pages and text, rasterised pages that differ by no more than
// anti-aliasing, and page content of one text command per line in the
// embedded subset font.
#include "platform/pdf/pdf_canvas.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <regex>
#include <string>

#include "platform/platform_test_support.h"
#include "platform/qt/qt_canvas.h"
#include "print/page_renderer.h"
#include "sample_day.h"
#include "store/files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::RunCommand;
using test::ShellQuote;

std::string Tool(const std::string& command_line) {
  test::CommandResult r = RunCommand(command_line);
  EXPECT_EQ(r.status, 0) << command_line << "\n" << r.errors;
  return r.output;
}

// The text with its spacing but without the blank lines, whose number
// pdftotext guesses from where the lines fall to a fraction of a point.
std::string WithoutBlankLines(const std::string& text) {
  return std::regex_replace(text, std::regex("\n[ \t]*(?=\n)"), "");
}

int Pages(const std::filesystem::path& pdf) {
  std::smatch m;
  const std::string info = Tool("pdfinfo " + ShellQuote(pdf.string()));
  return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : -1;
}

// Pixels of page `page` that differ by more than a quarter of black once
// both pages are softened by a pixel: anti-aliasing stays below that, a
// line or a character out of place does not.
long DifferingPixels(const std::filesystem::path& a, const std::filesystem::path& b, int page,
                     const std::filesystem::path& dir) {
  for (const auto* pdf : {&a, &b}) {
    Tool("pdftoppm -r 100 -gray -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
         ShellQuote(pdf->string()) + " " + ShellQuote((dir / pdf->stem()).string()));
  }
  const std::string pa = ShellQuote((dir / a.stem()).string() + ".pgm");
  const std::string pb = ShellQuote((dir / b.stem()).string() + ".pgm");
  test::CommandResult r = RunCommand("convert " + pa + " -blur 0x1 " + pa + " && convert " + pb + " -blur 0x1 " + pb +
                                     " && compare -metric AE -fuzz 25% " + pa + " " + pb + " null: 2>&1");
  return std::stol(r.output);
}

class LibPdfCanvasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApp(); }

  void SetUp() override {
    prn_ = dir_ / "day.prn";
    OutFile out(prn_);
    out.Write(SampleReportText(SampleOptions{12}));
    out.Close();
  }

  std::filesystem::path QtPdf(char layout, PdfPaper paper = PdfPaper::kLetter) {
    const auto pdf = dir_ / (std::string("qt-") + layout + ".pdf");
    QPrinter printer(QPrinter::HighResolution);
    QtPrinterCanvas canvas(printer);
    canvas.SelectPdf(pdf, 600, paper);
    WinPrintFile(prn_, layout, canvas);
    return pdf;
  }

  std::filesystem::path OurPdf(char layout, PdfPaper paper = PdfPaper::kLetter) {
    const auto pdf = dir_ / (std::string("pdf-") + layout + ".pdf");
    PdfCanvas canvas(pdf, paper);
    WinPrintFile(prn_, layout, canvas);
    return pdf;
  }

  test::TempDir dir_;
  std::filesystem::path prn_;
};

TEST_F(LibPdfCanvasTest, SamePagesTextAndPixelsAsTheQtPrinter) {
  // Each layout at its own character pitch (0.6 em of 58 or 75 pixels).
  for (auto [layout, pitch] : {std::pair{'G', "4.176"}, {'H', "4.176"}, {'J', "5.4"}}) {
    SCOPED_TRACE(layout);
    const auto qt = QtPdf(layout), ours = OurPdf(layout);
    const int pages = Pages(qt);
    ASSERT_GT(pages, 10);
    EXPECT_EQ(Pages(ours), pages);
    const std::string reading = std::string("pdftotext -layout -fixed ") + pitch + " ";
    EXPECT_EQ(WithoutBlankLines(Tool(reading + ShellQuote(ours.string()) + " -")),
              WithoutBlankLines(Tool(reading + ShellQuote(qt.string()) + " -")));
    EXPECT_EQ(Tool("pdftotext -raw " + ShellQuote(ours.string()) + " -"),
              Tool("pdftotext -raw " + ShellQuote(qt.string()) + " -"));
    for (int page : {1, 2, pages / 2, pages}) {
      EXPECT_LT(DifferingPixels(qt, ours, page, dir_.path()), 500) << "page " << page;
    }
  }
  // The check sees a fault: a page against the next one differs wholesale.
  const auto qt = dir_ / "qt-J.pdf";
  Tool("pdfseparate -f 3 -l 3 " + ShellQuote(qt.string()) + " " + ShellQuote((dir_ / "third.pdf").string()));
  Tool("pdfseparate -f 2 -l 2 " + ShellQuote(qt.string()) + " " + ShellQuote((dir_ / "second.pdf").string()));
  EXPECT_GT(DifferingPixels(dir_ / "second.pdf", dir_ / "third.pdf", 1, dir_.path()), 5000);
}

TEST_F(LibPdfCanvasTest, PapersMoveTheLandscapeColumnsAsTheQtPrinterDoes) {
  for (PdfPaper paper : {PdfPaper::kLegal, PdfPaper::kA4}) {
    const auto qt = QtPdf('G', paper), ours = OurPdf('G', paper);
    std::smatch mq, mo;
    const std::string iq = Tool("pdfinfo " + ShellQuote(qt.string())),
                      io = Tool("pdfinfo " + ShellQuote(ours.string()));
    ASSERT_TRUE(std::regex_search(iq, mq, std::regex("Page size: +([0-9.]+ x [0-9.]+)")));
    ASSERT_TRUE(std::regex_search(io, mo, std::regex("Page size: +([0-9.]+ x [0-9.]+)")));
    EXPECT_EQ(mo[1], mq[1]);
    EXPECT_LT(DifferingPixels(qt, ours, 2, dir_.path()), 500);
  }
}

TEST_F(LibPdfCanvasTest, OneTextCommandPerLineInTheEmbeddedSubsetFont) {
  const std::filesystem::path pdf = dir_ / "small.pdf";
  PdfCanvas canvas(pdf);
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 9, true);
  canvas.TextOut(0, 0, "\xC9\xCD\xCD\xBB plain ASCII");  // box characters go through the Unicode face
  canvas.TextOut(0, 75, "second line (with parentheses) \\ and a backslash");
  canvas.TextOut(0, 150, "");  // an empty line draws nothing
  canvas.NewPage();
  canvas.TextOut(600, 1200, "Marker");
  canvas.EndDoc();

  const std::string fonts = Tool("pdffonts " + ShellQuote(pdf.string()));
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+LiberationMono-Bold\S* +\S.* yes +yes)"))) << fonts;
  EXPECT_EQ(Pages(pdf), 2);
  const std::string text = Tool("pdftotext -layout -fixed 5.4 " + ShellQuote(pdf.string()) + " -");
  EXPECT_NE(text.find("  ╔══╗ plain ASCII\n"), std::string::npos) << text;
  EXPECT_NE(text.find("second line (with parentheses) \\ and a backslash"), std::string::npos) << text;
  // The top-left corner of the text at one and two inches into the printable
  // area, as the Qt printer puts it.
  const std::string bbox = Tool("pdftotext -f 2 -l 2 -bbox " + ShellQuote(pdf.string()) + " -");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(bbox, m, std::regex(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>Marker<)re"))) << bbox;
  EXPECT_NEAR(std::stod(m[1]), 10 + 72, 0.1);
  EXPECT_NEAR(std::stod(m[2]), 10 + 144, 1.5);
  // Compressed page content with one show-text command per line drawn.
  const std::string raw = Tool("python3 -c " +
                               ShellQuote("import re,sys,zlib\n"
                                          "d=open(sys.argv[1],'rb').read()\n"
                                          "n=0\n"
                                          "for s in re.findall(rb'stream\\r?\\n(.*?)endstream',d,re.S):\n"
                                          "  try: t=zlib.decompress(s)\n"
                                          "  except Exception: continue\n"
                                          "  n+=len(re.findall(rb'(Tj|TJ)\\s',t))\n"
                                          "print(n)\n") +
                               " " + ShellQuote(pdf.string()));
  EXPECT_EQ(std::stoi(raw), 3);
}

TEST_F(LibPdfCanvasTest, AnyNumberOfPagesMakesAValidDocument) {
  // Past the 32,768 pages of a flat page list, and past two levels of the
  // page tree (256 pages to a leaf, 256 leaves to a node).
  const std::filesystem::path pdf = dir_ / "many.pdf";
  constexpr int kPages = 70000;
  PdfCanvas canvas(pdf);
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 9, true);
  for (int page = 1; page <= kPages; ++page) {
    canvas.TextOut(0, 0, "Sheet " + std::to_string(page));
    if (page < kPages) canvas.NewPage();
  }
  canvas.EndDoc();
  EXPECT_EQ(Pages(pdf), kPages);
  for (int page : {1, 256, 257, 65536, 65537, kPages}) {
    const std::string n = std::to_string(page);
    EXPECT_EQ(Tool("pdftotext -f " + n + " -l " + n + " " + ShellQuote(pdf.string()) + " -"), "Sheet " + n + "\n\n\f");
  }
}

TEST_F(LibPdfCanvasTest, FailuresAreClearAndLeaveNoFile) {
  PdfCanvas missing(dir_ / "no-such-folder" / "out.pdf");
  EXPECT_THROW(missing.BeginDoc(), PrinterError);
  PdfCanvas not_begun(dir_ / "never.pdf");
  EXPECT_THROW(not_begun.TextOut(0, 0, "x"), PrinterError);
  EXPECT_THROW(not_begun.EndDoc(), PrinterError);

  // Cut short: no file, a file of that name as it was, no work file left;
  // and the canvas begins again.
  PdfCanvas canvas(dir_ / "cut.pdf");
  canvas.BeginDoc();
  canvas.TextOut(0, 0, "cut short");
  canvas.Abort();
  EXPECT_FALSE(FileExists(dir_ / "cut.pdf"));
  {
    OutFile old(dir_ / "kept.pdf");
    old.Write("the PDF of yesterday");
    old.Close();
  }
  canvas.SetFile(dir_ / "kept.pdf");
  canvas.BeginDoc();
  canvas.TextOut(0, 0, "cut short");
  canvas.Abort();
  EXPECT_EQ(Tool("cat " + ShellQuote((dir_ / "kept.pdf").string())), "the PDF of yesterday");
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_FALSE(IsOwnTemporaryName(entry.path().filename().string())) << entry.path();
  canvas.SetFile(dir_ / "again.pdf");
  canvas.BeginDoc();
  canvas.TextOut(0, 0, "again");
  canvas.EndDoc();
  EXPECT_NE(Tool("pdftotext " + ShellQuote((dir_ / "again.pdf").string()) + " -").find("again"), std::string::npos);
}

}  // namespace
}  // namespace pm
