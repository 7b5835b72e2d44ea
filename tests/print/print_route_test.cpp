// The one decision of how a job reaches its printer, pinned as tables: the
// kinds CUPS and the Windows spooler report, and the route each job takes.
#include "print/print_route.h"

#include <gtest/gtest.h>

#include <cmath>

#include "print/pcl_drawing.h"
#include "print/pcl_sheets.h"
#include "recording_canvas.h"

namespace pm {
namespace {

TEST(PrintRouteTest, EveryKindOfPrinterHasOneRouteForEachJob) {
  struct Case {
    PrinterKind kind;
    PrintRoute pcl, pages;
  } cases[] = {
      {PrinterKind::kRawQueue, PrintRoute::kRawPcl, PrintRoute::kRefused},
      {PrinterKind::kDriverQueue, PrintRoute::kRawPcl, PrintRoute::kDriverPages},
      {PrinterKind::kDriverlessPcl, PrintRoute::kIppPcl, PrintRoute::kDriverPages},
      {PrinterKind::kDriverless, PrintRoute::kDrawnPcl, PrintRoute::kDriverPages},
      {PrinterKind::kWindowsV3, PrintRoute::kRawPcl, PrintRoute::kDriverPages},
      {PrinterKind::kWindowsXpsPcl, PrintRoute::kXpsPassPcl, PrintRoute::kDriverPages},
      {PrinterKind::kWindowsXps, PrintRoute::kDrawnPcl, PrintRoute::kDriverPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PrinterKindName(c.kind));
    EXPECT_EQ(ChoosePrintRoute(c.kind, JobContent::kPcl), c.pcl);
    EXPECT_EQ(ChoosePrintRoute(c.kind, JobContent::kPages), c.pages);
    EXPECT_EQ(PrinterKindNamed(PrinterKindName(c.kind)), c.kind);
    EXPECT_EQ(PrintRouteNamed(PrintRouteName(c.pcl)), c.pcl);
  }
  EXPECT_FALSE(PrinterKindNamed("laser"));
}

TEST(PrintRouteTest, CupsQueuesAreToldApartByModelDeviceAndTheFormatsThePrinterLists) {
  using Formats = std::optional<std::vector<std::string>>;
  const Formats pcl = std::vector<std::string>{"application/pdf", "application/vnd.hp-PCL", "image/pwg-raster"};
  const Formats no_pcl = std::vector<std::string>{"application/octet-stream", "application/pdf", "image/urf"};
  struct Case {
    const char* model;
    const char* uri;
    Formats formats;
    PrinterKind kind;
  } cases[] = {
      // A raw queue stays raw whatever its device: its bytes go out as they are.
      {"Local Raw Printer", "socket://10.0.0.5:9100", std::nullopt, PrinterKind::kRawQueue},
      {"Local Raw Printer", "ipp://10.0.0.5/ipp/print", pcl, PrinterKind::kRawQueue},
      // A classic driver on an IPP device passes raw data through its filters.
      {"HP LaserJet 4250 Postscript (recommended)", "ipp://10.0.0.5/ipp/print", pcl, PrinterKind::kDriverQueue},
      {"Generic PDF Printer", "socket://127.0.0.1:9100", std::nullopt, PrinterKind::kDriverQueue},
      {"Printer - IPP Everywhere", "ipp://127.0.0.1:8631/ipp/print", pcl, PrinterKind::kDriverlessPcl},
      {"Brother HL-L2350DW series, driverless, cups-filters 1.28.17", "ipps://brother.local/ipp/print", pcl,
       PrinterKind::kDriverlessPcl},
      {"Printer - IPP Everywhere", "ipp://127.0.0.1:8632/ipp/print", no_pcl, PrinterKind::kDriverless},
      // A printer that did not answer prints through its queue, which waits.
      {"Printer - IPP Everywhere", "ipp://127.0.0.1:8633/ipp/print", std::nullopt, PrinterKind::kDriverless},
      {"Canon G3010 - IPP Everywhere", "dnssd://Canon._ipp._tcp.local/?uuid=1", pcl, PrinterKind::kDriverlessPcl},
      // "IPP Everywhere" in a name on a socket device is no driverless queue.
      {"IPP Everywhere", "socket://10.0.0.5:9100", pcl, PrinterKind::kDriverQueue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.uri);
    EXPECT_EQ(CupsPrinterKind({c.model, c.uri, c.formats}), c.kind);
  }
  // Only an ipp or ipps device is asked for its formats, and sent a job.
  EXPECT_EQ(DriverlessPrinterUri("IPPS://p.local/ipp/print"), "IPPS://p.local/ipp/print");
  EXPECT_EQ(DriverlessPrinterUri("dnssd://Canon._ipp._tcp.local/"), "");
}

TEST(PrintRouteTest, WindowsDriversAreToldApartByTheirXpsAttributeDataTypesAndName) {
  const std::vector<std::string> v4_types{"RAW", "XPS2GDI", "XPS_PASS"};
  const std::vector<std::string> v3_types{"RAW", "NT EMF 1.008", "TEXT"};
  struct Case {
    WindowsDriverFacts facts;
    PrinterKind kind;
  } cases[] = {
      {{false, v3_types, "HP LaserJet 4250 PCL6"}, PrinterKind::kWindowsV3},
      {{false, v3_types, "Generic / Text Only"}, PrinterKind::kWindowsV3},
      {{true, v4_types, "HP Universal Printing PCL 6 (v4)"}, PrinterKind::kWindowsXpsPcl},
      {{true, v4_types, "Microsoft PCL6 Class Driver"}, PrinterKind::kWindowsXpsPcl},
      {{true, v4_types, "Microsoft IPP Class Driver"}, PrinterKind::kWindowsXps},
      {{true, v4_types, "Microsoft Print To PDF"}, PrinterKind::kWindowsXps},
      // A v4 driver whose print processor cannot pass the data through draws.
      {{true, {"RAW", "XPS2GDI"}, "Microsoft PCL6 Class Driver"}, PrinterKind::kWindowsXps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facts.driver_name);
    EXPECT_EQ(WindowsPrinterKind(c.facts), c.kind);
  }
}

TEST(PrintRouteTest, TheStatusLineSaysWhenThePagesWereDrawnAndWhenTheJobWaits) {
  EXPECT_EQ(JobOutcomeText("20 reports", "Q", PrintRoute::kIppPcl, JobFate::kPrinted), "Printed 20 reports on Q");
  EXPECT_EQ(JobOutcomeText("20 reports", "Q", PrintRoute::kDrawnPcl, JobFate::kPrinted),
            "Printed 20 reports on Q (drawn as the PCL pages: Q takes no PCL)");
  EXPECT_EQ(JobOutcomeText("the schedule", "Q", PrintRoute::kDriverPages, JobFate::kQueued),
            "Queued the schedule on Q: the printer has not answered, the job waits in the queue");
}

// The drawn route puts each character where the PCL printer puts it.
TEST(PclDrawingTest, TextsStandAtTheirPclPositionsOnTheCanvasPaper) {
  PclSheet portrait;  // layout J: 12 characters to the inch at 10 points, Courier's own pitch
  portrait.pitch = 12.0;
  portrait.points = 10.0;
  portrait.stroke_weight = 2;
  portrait.texts = {{0, 0, "AB C"}, {720, 1440, ""}};
  PclSheet small = portrait;  // layout H: 16.67 to the inch at 8.5 points, narrower than Courier
  small.pitch = 16.67;
  small.points = 8.5;
  small.stroke_weight = 0;
  small.texts = {{720, 720, "x y"}};

  // A printable area of exactly letter at 720 dpi: one pixel a decipoint.
  test::RecordingCanvas canvas(6120, 7920, 720);
  DrawPclSheets({portrait, small}, canvas);
  const auto sheets = canvas.Sheets();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(canvas.ops.front().s, "portrait");
  EXPECT_EQ(canvas.count(test::CanvasOp::kEnd), 1);
  const int ascent10 = static_cast<int>(std::lround(0.833 * 100));
  const std::vector<test::CanvasOp>& first = sheets[0];
  ASSERT_EQ(first.size(), 3u);  // character by character, the blank a gap; the empty line not at all
  EXPECT_EQ(first[0].x, 180);
  EXPECT_EQ(first[0].y, 360 - ascent10);
  EXPECT_EQ(first[0].s, "A");
  EXPECT_EQ(first[1].x, 180 + 60);
  EXPECT_EQ(first[2].x, 180 + 3 * 60);
  EXPECT_EQ(first[2].s, "C");
  const std::vector<test::CanvasOp>& second = sheets[1];
  ASSERT_EQ(second.size(), 2u);  // the pitch's own advance, not the font's
  EXPECT_EQ(second[0].s, "x");
  EXPECT_EQ(second[0].x, 900);
  EXPECT_EQ(second[1].s, "y");
  EXPECT_EQ(second[1].x, 900 + static_cast<int>(std::lround(2 * 720 / 16.67)));
  // The font: Courier New at the type height, bold only above weight 0.
  std::vector<test::CanvasOp> fonts;
  for (const auto& op : canvas.ops)
    if (op.kind == test::CanvasOp::kFont) fonts.push_back(op);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].s, "Courier New");
  EXPECT_EQ(fonts[0].x, 10);
  EXPECT_EQ(fonts[0].y, 1);
  EXPECT_EQ(fonts[1].x, 8);
  EXPECT_EQ(fonts[1].y, 0);
}

TEST(PclDrawingTest, ALandscapeStreamIsCentredOnOtherPaperAndAFailureAbortsTheDocument) {
  PclSheet sheet;
  sheet.landscape = true;
  sheet.texts = {{0, 0, "A"}, {0, 100, "B"}};
  // A4 at 720 dpi (8.27 x 11.69 inches), turned.
  test::RecordingCanvas canvas(5953, 8419, 720);
  DrawPclSheets({sheet}, canvas);
  EXPECT_EQ(canvas.ops.front().s, "landscape");
  const test::CanvasOp a = canvas.Sheets().at(0).at(0);
  EXPECT_EQ(a.x, static_cast<int>(std::lround((8419 - 7920) / 2.0 + 144)));
  EXPECT_EQ(a.y, static_cast<int>(std::lround((5953 - 6120) / 2.0 + 360 - 0.833 * 120)));

  test::RecordingCanvas failing;
  failing.FailAtText(1);
  EXPECT_THROW(DrawPclSheets({sheet}, failing), PrinterError);
  EXPECT_EQ(failing.count(test::CanvasOp::kAbort), 1);
  EXPECT_EQ(failing.count(test::CanvasOp::kEnd), 0);
}

}  // namespace
}  // namespace pm
