/*
 * Keeps an index into a list of printer names in step with the one QPrinter that the driver canvas
 * and the printer dialog share. The dialog changes that QPrinter directly, so the index can lag
 * behind; methods that use the current printer first call FollowDialogChoice to catch up. A PDF
 * canvas, once made, takes precedence for drawing but leaves the index alone.
 */
#include "platform/qt/qt_printers.h"

#include <QPrinterInfo>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "platform/print_service.h"

namespace pm {

QtPrinters::QtPrinters() {
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names_.push_back(name.toStdString());
  current_ = IndexOf(QPrinterInfo::defaultPrinterName().toStdString());
  // A default name missing from the list gives -1, so the first printer stands in.
  if (current_ < 0 && !names_.empty()) current_ = 0;
  canvas_.SelectPrinter(current_ >= 0 ? names_[static_cast<std::size_t>(current_)] : std::string());
}

void QtPrinters::FollowDialogChoice() {
  if (current_ < 0) return;
  QPrinter& p = canvas_.printer();
  // With PDF output picked in the dialog, the current printer stays as it was.
  if (p.outputFormat() != QPrinter::NativeFormat) return;
  const std::string chosen = p.printerName().toStdString();
  if (chosen == names_[static_cast<std::size_t>(current_)]) return;
  const int index = IndexOf(chosen);
  if (index < 0) return;
  current_ = index;
  canvas_.SelectPrinter(chosen, /*keep_paper=*/true);  // same name: keeps the dialog's settings
}

int QtPrinters::CurrentIndex() {
  FollowDialogChoice();
  return current_;
}

void QtPrinters::SetCurrent(int index) {
  if (index < 0 || index >= static_cast<int>(names_.size())) return;
  // Must precede the comparison: if the index says 0 but the dialog chose 1, SetCurrent(0) would
  // otherwise return early and leave the canvas on 1.
  FollowDialogChoice();
  if (index == current_) return;
  current_ = index;
  canvas_.SelectPrinter(names_[static_cast<std::size_t>(index)]);
}

int QtPrinters::IndexOf(const std::string& name) const {
  auto it = std::find(names_.begin(), names_.end(), name);
  return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

bool QtPrinters::SelectByName(const std::string& name) {
  const int index = IndexOf(name);
  if (index >= 0) SetCurrent(index);
  return index >= 0;
}

std::string QtPrinters::CurrentName() {
  FollowDialogChoice();
  return current_ >= 0 ? names_[static_cast<std::size_t>(current_)] : std::string();
}

Canvas& QtPrinters::DriverCanvas() {
  if (pdf_canvas_) return *pdf_canvas_;
  FollowDialogChoice();
  return canvas_;
}

void QtPrinters::SetPdfOutput(const std::filesystem::path& pdf) {
  // Later calls reuse the canvas and only change its file.
  if (!pdf_canvas_) {
    pdf_printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf_canvas_ = std::make_unique<QtPrinterCanvas>(*pdf_printer_);
  }
  pdf_canvas_->SelectPdf(pdf);
}

// Without the pm:: qualifier this would call itself forever.
std::string QtPrinters::NoPrinterMessage() { return pm::NoPrinterMessage(); }

QueueKind QtPrinters::KindOf(const std::string& printer) {
  return QueueIsRaw(printer) ? QueueKind::kRaw : QueueKind::kDriver;
}

QPrinter* QtPrinters::DriverPrinter() {
  FollowDialogChoice();
  return &canvas_.printer();
}

PrinterKind QtPrinters::KindOfPrinter(const std::string& printer) { return QueuePrinterKind(printer); }

}  // namespace pm
