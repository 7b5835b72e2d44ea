// The driver printing backend: the Qt printer on the system's printers, the
// PDF canvas for PDF files, and raw jobs through CUPS.
#include <QGuiApplication>
#include <iostream>

#include "cli/print_backend.h"
#include "platform/pdf/pdf_canvas.h"
#include "platform/posix/cups_pdf_canvas.h"
#include "platform/posix/cups_spooler.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_pcl_painter.h"
#include "platform/qt/qt_printers.h"
#include "store/utf8_path.h"

namespace pm::cli {
namespace {

// Qt's chatter (a missing runtime folder, font notes) would break the CLI's
// one-line error contract; only its critical messages reach standard error.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << "pacemark-cli: " << text.toStdString() << "\n";
}

// The Qt printer needs an application object (fonts, PDF); no display.
std::unique_ptr<QGuiApplication> MakeGuiApp() {
  qInstallMessageHandler(QuietQtMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "pacemark-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

// The system's printers as Qt lists them. The driver canvas draws a PDF for
// the current queue, which CUPS prints, or into a PDF file once one is named.
class DriverPrinters : public pm::Printers {
 public:
  std::vector<std::string> Names() override { return qt_.Names(); }
  int CurrentIndex() override { return qt_.CurrentIndex(); }
  void SetCurrent(int index) override { qt_.SetCurrent(index); }
  std::string CurrentName() override { return qt_.CurrentName(); }
  pm::Canvas& DriverCanvas() override {
    if (pdf_) return *pdf_;
    queue_.SelectPrinter(qt_.CurrentName());
    return queue_;
  }
  std::string NoPrinterMessage() override { return qt_.NoPrinterMessage(); }
  pm::QueueKind KindOf(const std::string& printer) override { return qt_.KindOf(printer); }
  pm::PrinterKind KindOfPrinter(const std::string& printer) override { return qt_.KindOfPrinter(printer); }

  void SetPdfOutput(const std::filesystem::path& file) {
    if (pdf_)
      pdf_->SetFile(file);
    else
      pdf_ = std::make_unique<pm::PdfCanvas>(file);
  }

 private:
  pm::QtPrinters qt_;
  pm::CupsPdfCanvas queue_;
  std::unique_ptr<pm::PdfCanvas> pdf_;
};

class QtBackend : public PrintBackend {
 public:
  pm::Printers& printers() override { return printers_; }
  pm::RawSpooler& spooler() override { return spooler_; }
  void SetDriverOutput(const std::filesystem::path& file) override { printers_.SetPdfOutput(file); }
  std::unique_ptr<pm::Canvas> PdfCanvas(const std::filesystem::path& file, pm::PdfPaper paper) override {
    return std::make_unique<pm::PdfCanvas>(file, paper);
  }
  void WritePclPdf(const std::vector<pm::PclSheet>& sheets, const std::filesystem::path& file,
                   const std::string& title) override {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QString::fromStdString(pm::Utf8Name(file)));
    pdf.setDocName(QString::fromStdString(title));
    pm::PaintPclSheets(sheets, pdf);
  }

 private:
  std::unique_ptr<QGuiApplication> app_ = MakeGuiApp();  // first made, last gone
  DriverPrinters printers_;
  pm::CupsSpooler spooler_;
};

}  // namespace

std::unique_ptr<PrintBackend> MakeQtBackend() { return std::make_unique<QtBackend>(); }

}  // namespace pm::cli
