// The floor for printing through the Qt printer: a loop that draws every
// line of a print file in bold Courier New on a landscape Letter PDF, two
// columns a sheet, a new sheet at each form feed or full sheet. No blocks,
// no column split, no character mapping beyond Latin-1.
//
//   baseline-qprinter PRNFILE PDFFILE
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: baseline-qprinter PRNFILE PDFFILE\n", stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) return 1;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setResolution(600);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPainter painter;
  if (!painter.begin(&printer)) return 1;
  QFont font(QStringLiteral("Courier New"));
  font.setPointSize(7);
  font.setBold(true);
  font.setStyleHint(QFont::TypeWriter);
  painter.setFont(font);
  const int ascent = painter.fontMetrics().ascent();
  const int height = printer.pageRect(QPrinter::DevicePixel).toRect().height();
  const int pitch = 50, columns_x[2] = {150, 3375};
  int column = 0, y = 75;
  bool drawn = false;
  auto next_column = [&] {
    y = 75;
    if (++column == 2) {
      column = 0;
      printer.newPage();
      drawn = false;
    }
  };
  while (!in.atEnd()) {
    QByteArray line = in.readLine();
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) line.chop(1);
    const int page_break = line.indexOf('\f');
    if (page_break >= 0) {
      if (drawn || column > 0) {
        column = 1;
        next_column();
      }
      line = line.mid(page_break + 1);
    }
    if (y + pitch > height) next_column();
    painter.drawText(QPoint(columns_x[column], y + ascent), QString::fromLatin1(line.left(80)));
    drawn = true;
    y += pitch;
  }
  return painter.end() ? 0 : 1;
}
