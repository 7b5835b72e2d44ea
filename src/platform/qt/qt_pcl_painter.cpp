#include "platform/qt/qt_pcl_painter.h"

#include <QFont>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QVector>

#include <array>

#include "platform/qt/qt_text.h"
#include "print/canvas.h"

namespace pm {

namespace {

// The face a weight looks like on this system: the stream's type height in
// decipoints, so that the painter works in the stream's own units.
QRawFont PclRawFont(const PclSheet& sheet) {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setWeight(sheet.stroke_weight > 0 ? QFont::Bold : QFont::Normal);
  font.setPixelSize(100);
  QRawFont raw = QRawFont::fromFont(font);
  raw.setPixelSize(sheet.points * 10.0);  // a point is ten decipoints
  return raw;
}

// Draws one sheet's texts, each character where the printer puts it: the
// cursor position the stream gives, advanced by the pitch per character.
class SheetPainter {
 public:
  SheetPainter(QPainter& painter, const PclSheet& sheet) : painter_(painter), raw_(PclRawFont(sheet)), sheet_(sheet) {
    // Above the faces the system has (bold): the strokes are widened, as
    // a heavier weight of the printer's font would draw them.
    if (sheet.stroke_weight > 2) extra_ = (sheet.stroke_weight - 2) * 0.6;
  }

  void Draw(int x, int y, const std::string& cp437) {
    const QString text = FromCp437(cp437);
    QVector<quint32> glyphs = raw_.glyphIndexesForString(text);
    const double advance = CharacterAdvance(sheet_);
    QVector<QPointF> positions(glyphs.size());
    for (int i = 0; i < glyphs.size(); ++i) positions[i] = QPointF(x + i * advance, y);
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter_.drawGlyphRun(QPointF(0, 0), run);
    if (extra_ > 0) Widen(glyphs, positions);
  }

 private:
  void Widen(const QVector<quint32>& glyphs, const QVector<QPointF>& positions) {
    QPainterPath strokes;
    for (int i = 0; i < glyphs.size(); ++i) strokes.addPath(raw_.pathForGlyph(glyphs[i]).translated(positions[i]));
    painter_.strokePath(strokes, QPen(Qt::black, extra_));
  }

  QPainter& painter_;
  QRawFont raw_;
  const PclSheet& sheet_;
  double extra_ = 0;
};

}  // namespace

void PaintPclSheets(const std::vector<PclSheet>& sheets, QPrinter& printer) {
  const PclSheet first = sheets.empty() ? PclSheet{} : sheets.front();
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(first.legal ? QPageSize::Legal : QPageSize::Letter));
  printer.setPageOrientation(first.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPainter painter;
  if (!painter.begin(&printer)) throw PrinterError("The preview cannot begin.");
  // From here on the painter works in decipoints, the stream's own unit.
  const qreal scale = printer.resolution() / 720.0;
  painter.scale(scale, scale);
  painter.setPen(Qt::black);
  bool first_page = true;
  for (const PclSheet& sheet : sheets) {
    if (!first_page) printer.newPage();
    first_page = false;
    PaintPclSheet(sheet, painter);
  }
  painter.end();
}

void PaintPclSheet(const PclSheet& sheet, QPainter& painter) {
  painter.setPen(Qt::black);
  const PclPageGeometry g = GeometryOf(sheet);
  SheetPainter draw(painter, sheet);
  for (const PclText& t : sheet.texts)
    if (!t.text.empty()) draw.Draw(g.origin_x + t.x, g.origin_y + t.y, t.text);
}

}  // namespace pm
