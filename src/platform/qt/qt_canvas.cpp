#include "platform/qt/qt_canvas.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <QString>

#include "platform/print_service.h"
#include "platform/qt/qt_text.h"

namespace pm {

namespace {

constexpr int kDeviceDpi = 600;

}  // namespace

QtPrinterCanvas::QtPrinterCanvas(QPrinter& printer) : printer_(printer) {}

QtPrinterCanvas::~QtPrinterCanvas() {
  if (painter_ && painter_->isActive()) Abort();
}

void QtPrinterCanvas::SelectPrinter(const std::string& name, bool keep_paper) {
  printer_name_ = name;
  target_ = name.empty() ? Target::kNone : Target::kSystem;
  if (name.empty()) return;
  // An empty file name also puts Qt back to native output.
  printer_.setOutputFileName(QString());
  printer_.setOutputFormat(QPrinter::NativeFormat);
  printer_.setPrinterName(QString::fromStdString(name));
  // Qt keeps the printer it had for a name it does not know.
  known_ = printer_.printerName().toStdString() == name;
  // Qt hands CUPS a PDF drawn at 1200 dpi unless told otherwise; the layouts
  // cap the line pitch in device pixels for a 600-dpi printer, so at 1200 the
  // lines of every full page would crowd into each other.
  printer_.setResolution(kDeviceDpi);
  if (keep_paper) return;
  // The queue's own default paper: Qt takes A4 for a queue without a PPD,
  // so a Letter queue would get shrunk or clipped pages.
  if (std::optional<MediaSize> media = QueueDefaultMedia(name)) {
    printer_.setPageSize(QPageSize(QSizeF(media->width / 100.0, media->length / 100.0), QPageSize::Millimeter,
                                   QString(), QPageSize::FuzzyMatch));
  } else {
    const QPageSize size = QPrinterInfo::printerInfo(QString::fromStdString(name)).defaultPageSize();
    if (size.isValid()) printer_.setPageSize(size);
  }
}

void QtPrinterCanvas::SelectPdf(const std::filesystem::path& file, int dpi, PdfPaper paper) {
  printer_name_.clear();
  target_ = Target::kPdf;
  printer_.setOutputFormat(QPrinter::PdfFormat);
  printer_.setOutputFileName(QString::fromStdString(file.string()));
  // The PDF default is A4; the reports are laid out for Letter.
  const QPageSize::PageSizeId id = paper == PdfPaper::kLegal ? QPageSize::Legal
                                   : paper == PdfPaper::kA4  ? QPageSize::A4
                                                             : QPageSize::Letter;
  printer_.setPageSize(QPageSize(id));
  printer_.setResolution(dpi);
}

void QtPrinterCanvas::UsePrinterAsIs() {
  printer_name_ = printer_.printerName().toStdString();
  target_ = Target::kAsIs;
}

void QtPrinterCanvas::SetOrientation(Orientation o) {
  printer_.setPageOrientation(o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int QtPrinterCanvas::PrintableWidth() { return printer_.pageRect(QPrinter::DevicePixel).toRect().width(); }

int QtPrinterCanvas::PrintableHeight() { return printer_.pageRect(QPrinter::DevicePixel).toRect().height(); }

int QtPrinterCanvas::Resolution() { return printer_.resolution(); }

void QtPrinterCanvas::BeginDoc() {
  if (painter_ && painter_->isActive()) throw PrinterError("A print job is already running.");
  if (target_ == Target::kNone) throw PrinterError(NoPrinterMessage());
  last_job_id_ = 0;
  const bool to_file = printer_.outputFormat() == QPrinter::PdfFormat;
  if (target_ == Target::kSystem && !to_file) {
    // Never print on some other printer than the one chosen: not on the one Qt
    // kept for an unknown name, nor when the queue has gone since. A printer
    // picked in the printer dialog is the chosen one.
    const QString name = printer_.printerName();
    if (!known_ || QPrinterInfo::printerInfo(name).isNull())
      throw PrinterError("Printer \"" + printer_name_ + "\" is not available.");
    printer_name_ = name.toStdString();
  }
  if (to_file && target_ != Target::kAsIs && printer_.outputFileName().isEmpty())
    throw PrinterError("Printer \"" + printer_name_ + "\" is not available.");
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer_)) {
    painter_.reset();
    if (to_file) {
      throw PrinterError("Cannot create file \"" + printer_.outputFileName().toStdString() + "\" for printing.");
    }
    throw PrinterError("Printer \"" + printer_name_ + "\" cannot start a document.");
  }
  painter_->setPen(Qt::black);
  painter_->setFont(font_);
}

QFont LayoutFont(const std::string& name, int points, bool bold) {
  QFont font(QString::fromStdString(name));
  if (points > 0) font.setPointSize(points);
  font.setBold(bold);
  // Other names than "Courier New" have no metric twin on Linux; keep them
  // at least monospaced.
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

void PaintRecordedPage(const RecordedPages& pages, int page, QPainter& painter) {
  if (page < 0 || page >= static_cast<int>(pages.pages.size())) return;
  painter.setPen(Qt::black);
  int font = -1;
  int ascent = 0;
  for (const RecordedText& t : pages.pages[page]) {
    if (t.font != font) {
      font = t.font;
      const RecordedFont& f = pages.fonts[font];
      painter.setFont(LayoutFont(f.name, f.points, f.bold));
      ascent = painter.fontMetrics().ascent();
    }
    painter.drawText(QPoint(t.x, t.y + ascent), FromCp437(t.text));
  }
}

void QtPrinterCanvas::SetFont(const std::string& name, int points, bool bold) {
  font_ = LayoutFont(name, points, bold);
  if (painter_) painter_->setFont(font_);
}

void QtPrinterCanvas::TextOut(int x, int y, std::string_view text) {
  if (!painter_ || !painter_->isActive()) throw PrinterError("The print job has not begun.");
  const QFontMetrics metrics = painter_->fontMetrics();
  painter_->drawText(QPoint(x, y + metrics.ascent()), FromCp437(text));
}

void QtPrinterCanvas::NewPage() {
  if (!painter_ || !painter_->isActive()) throw PrinterError("The print job has not begun.");
  if (!printer_.newPage()) throw PrinterError("The printer cannot start a new page.");
}

void QtPrinterCanvas::EndDoc() {
  if (!painter_) throw PrinterError("The print job has not begun.");
  const bool ok = painter_->end();
  painter_.reset();
  if (!ok || printer_.printerState() == QPrinter::Error) {
    if (printer_.outputFormat() == QPrinter::PdfFormat) throw PrinterError("The PDF file could not be written.");
    throw PrinterError("Printer \"" + printer_name_ + "\" could not finish the document.");
  }
  if (target_ == Target::kSystem && printer_.outputFormat() == QPrinter::NativeFormat)
    last_job_id_ = NewestJobNamed(printer_name_, printer_.docName().toStdString());
}

void QtPrinterCanvas::SetJobName(const std::string& utf8) { printer_.setDocName(QString::fromStdString(utf8)); }

void QtPrinterCanvas::Abort() {
  if (!painter_) return;
  printer_.abort();  // not every engine can; what was drawn may then still print
  if (painter_->isActive()) painter_->end();
  painter_.reset();
}

}  // namespace pm
