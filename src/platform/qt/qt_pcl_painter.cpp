#include "platform/qt/qt_pcl_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>

#include "platform/qt/qt_text.h"
#include "print/canvas.h"

namespace pm {

namespace {

// A fixed-pitch face of the stream's height whose advance is the stream's
// pitch, so columns stand where the printer puts them.
QFont PclFont(const PclSheet& sheet, QPaintDevice* device) {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setWeight(QFont::DemiBold);  // stroke weight 2
  font.setPointSizeF(sheet.points);
  const QFontMetricsF metrics(font, device);
  const qreal wanted = device->logicalDpiX() / sheet.pitch;
  const qreal natural = metrics.horizontalAdvance(QLatin1Char('M'));
  if (natural > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, wanted - natural);
  return font;
}

}  // namespace

void PaintPclSheets(const std::vector<PclSheet>& sheets, QPrinter& printer) {
  const PclSheet first = sheets.empty() ? PclSheet{} : sheets.front();
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(first.legal ? QPageSize::Legal : QPageSize::Letter));
  printer.setPageOrientation(first.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPainter painter;
  if (!painter.begin(&printer)) throw PrinterError("The preview cannot begin.");
  const qreal scale = printer.resolution() / 720.0;  // device pixels per decipoint
  bool first_page = true;
  double pitch = 0, points = 0;  // of the font set last
  for (const PclSheet& sheet : sheets) {
    if (!first_page) printer.newPage();
    first_page = false;
    const PclPageGeometry g = GeometryOf(sheet);
    if (sheet.pitch != pitch || sheet.points != points) {
      painter.setFont(PclFont(sheet, &printer));
      pitch = sheet.pitch;
      points = sheet.points;
    }
    painter.setPen(Qt::black);
    for (const PclText& t : sheet.texts) {
      if (t.text.empty()) continue;
      painter.drawText(QPointF((g.origin_x + t.x) * scale, (g.origin_y + t.y) * scale), FromCp437(t.text));
    }
  }
  painter.end();
}

}  // namespace pm
