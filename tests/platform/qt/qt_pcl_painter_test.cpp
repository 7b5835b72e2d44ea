// The PCL sheets as the preview and `pcl --pdf` draw them, at the printer
// resolution the preview uses (1200 dpi), read back from the PDF.
#include "platform/qt/qt_pcl_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>

#include <regex>

#include "platform/platform_test_support.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace pm {
namespace {

class PclPainterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApp(); }

  std::string Pdf(const std::vector<PclSheet>& sheets, const std::string& name) {
    const std::filesystem::path file = dir_ / name;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    PaintPclSheets(sheets, printer);
    EXPECT_EQ(printer.resolution(), 1200);
    return file.string();
  }

  test::TempDir dir_;
};

PclSheet Sheet(double pitch, double points, int weight, std::vector<PclText> texts) {
  PclSheet sheet;
  sheet.pitch = pitch;
  sheet.points = points;
  sheet.stroke_weight = weight;
  sheet.texts = std::move(texts);
  return sheet;
}

TEST_F(PclPainterTest, CharactersStandInOrderOneAdvanceApart) {
  // Both PCL pitches: every character of a line at x + i * 720 / pitch
  // decipoints, the line's first at its cursor position.
  for (const PclSheet& sheet : {Sheet(16.67, 8.5, 2, {{1080, 90, "A B C D E F G H I J K L M N O P"}}),
                                Sheet(12.0, 10.0, 2, {{540, 90, "A B C D E F G H I J K L M N O P"}})}) {
    const std::string pdf = Pdf({sheet}, "order.pdf");
    const std::string bbox = test::RunCommand("pdftotext -bbox " + test::ShellQuote(pdf) + " -").output;
    const std::regex word(R"re(<word xMin="([0-9.]+)"[^>]*>([A-P])</word>)re");
    std::vector<std::pair<double, char>> found;
    for (std::sregex_iterator it(bbox.begin(), bbox.end(), word), end; it != end; ++it)
      found.push_back({std::stod((*it)[1]), (*it)[2].str()[0]});
    ASSERT_EQ(found.size(), 16u) << bbox;
    const double advance_pt = 72.0 / sheet.pitch;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].second, static_cast<char>('A' + i)) << sheet.pitch;
      // Character 2i of the line; the logical page starts 180 decipoints in.
      EXPECT_NEAR(found[i].first, (180 + sheet.texts[0].x) / 10.0 + 2 * i * advance_pt, 0.05) << sheet.pitch;
    }
  }
}

TEST_F(PclPainterTest, AHeavierStrokeWeightPrintsDarker) {
  std::vector<std::size_t> ink;
  for (int weight : {0, 2, 4, 6}) {
    const std::string pdf = Pdf({Sheet(16.67, 8.5, weight, {{1080, 90, std::string(60, 'W')}})}, "w.pdf");
    const std::string png = (dir_ / "w").string();
    ASSERT_EQ(
        test::RunCommand("pdftoppm -q -gray -r 300 -png " + test::ShellQuote(pdf) + " " + test::ShellQuote(png)).status,
        0);
    QImage page(QString::fromStdString(png + "-1.png"));
    ASSERT_FALSE(page.isNull());
    std::size_t dark = 0;
    for (int y = 0; y < page.height() / 8; ++y)
      for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    ink.push_back(dark);
  }
  EXPECT_LT(ink[0], ink[1]);
  EXPECT_LT(ink[1], ink[2]);
  EXPECT_LT(ink[2], ink[3]);
}

}  // namespace
}  // namespace pm
