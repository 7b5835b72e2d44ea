#include "platform/qt/qt_printers.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include "platform/platform_test_support.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

using test::TempDir;

// Points libcups (and Qt through it) at a server that does not exist, so the
// machine's own printers never show up.
class NoPrintersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApp(); }
  NoPrintersTest() { cupsSetServer((dir_ / "no-cupsd.sock").c_str()); }
  ~NoPrintersTest() override { cupsSetServer(nullptr); }
  TempDir dir_;
};

TEST_F(NoPrintersTest, NothingCurrentAndPrintingSaysSo) {
  QtPrinters printers;
  EXPECT_TRUE(printers.Names().empty());
  EXPECT_EQ(printers.CurrentIndex(), -1);
  EXPECT_EQ(printers.CurrentName(), "");
  printers.SetCurrent(0);
  EXPECT_EQ(printers.CurrentIndex(), -1);
  ASSERT_NE(printers.DriverPrinter(), nullptr);
  try {
    printers.DriverCanvas().BeginDoc();
    FAIL() << "a document began with no printer";
  } catch (const PrinterError& e) {
    // No server answers here: the message says so rather than "no printer".
    EXPECT_STREQ(e.what(), "The print service is not running.");
  }
  EXPECT_EQ(printers.NoPrinterMessage(), "The print service is not running.");
}

TEST_F(NoPrintersTest, PdfOutputStandsInForThePrinter) {
  QtPrinters printers;
  const std::filesystem::path pdf = dir_ / "driver.pdf";
  printers.SetPdfOutput(pdf);
  Canvas& canvas = printers.DriverCanvas();
  EXPECT_EQ(&canvas, &printers.DriverCanvas());  // one canvas for the run, so its orientation lasts
  EXPECT_EQ(canvas.Resolution(), 600);
  canvas.BeginDoc();
  canvas.SetFont("Courier New", 9, true);
  canvas.TextOut(0, 0, "to the file");
  canvas.EndDoc();
  EXPECT_EQ(test::RunCommand("pdftotext " + test::ShellQuote(pdf.string()) + " - | grep -q 'to the file'").status, 0);
  EXPECT_EQ(printers.CurrentName(), "");  // the spooler still has no printer
}

}  // namespace
}  // namespace pm
