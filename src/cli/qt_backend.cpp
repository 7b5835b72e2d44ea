// The driver printing backend: the Qt printer on the system's printers or
// into PDF files, and raw jobs through CUPS.
#include <QGuiApplication>
#include <iostream>

#include "cli/print_backend.h"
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

// A printer canvas that owns its printer: the printer is made first.
struct OwnPrinter {
  QPrinter own_printer{QPrinter::HighResolution};
};
class PdfPrinterCanvas : private OwnPrinter, public pm::QtPrinterCanvas {
 public:
  PdfPrinterCanvas() : OwnPrinter(), QtPrinterCanvas(own_printer) {}
};

class QtBackend : public PrintBackend {
 public:
  pm::Printers& printers() override { return printers_; }
  pm::RawSpooler& spooler() override { return spooler_; }
  void SetDriverOutput(const std::filesystem::path& file) override { printers_.SetPdfOutput(file); }
  std::unique_ptr<pm::Canvas> PdfCanvas(const std::filesystem::path& file, pm::PdfPaper paper) override {
    auto canvas = std::make_unique<PdfPrinterCanvas>();
    canvas->SelectPdf(file, 600, paper);
    return canvas;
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
  pm::QtPrinters printers_;
  pm::CupsSpooler spooler_;
};

}  // namespace

std::unique_ptr<PrintBackend> MakeQtBackend() { return std::make_unique<QtBackend>(); }

}  // namespace pm::cli
