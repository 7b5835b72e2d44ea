// The system's printers as Qt sees them (through CUPS), and the current one.
#pragma once
#include <QPrinter>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "platform/qt/qt_canvas.h"

namespace pm {

class QtPrinters : public Printers {
 public:
  // Reads the list of printers once: it is kept for the run. The current one
  // starts as the default printer, else the first, else none. Needs a
  // QGuiApplication.
  QtPrinters();

  std::vector<std::string> Names() override { return names_; }
  int CurrentIndex() override;
  void SetCurrent(int index) override;  // an index out of range changes nothing
  std::string CurrentName() override;
  // Makes the printer of that name current; false (nothing changes) when
  // there is none.
  bool SelectByName(const std::string& name);
  // The current printer's canvas, or the PDF's once SetPdfOutput was called.
  // With neither, its BeginDoc fails with "No printer is installed."
  Canvas& DriverCanvas() override;
  // The no-printer sentence, or that the print service is not running.
  std::string NoPrinterMessage() override;
  // Raw when the print service has no driver for the queue.
  QueueKind KindOf(const std::string& printer) override;
  // What the print service and the printer tell (it may ask the printer).
  PrinterKind KindOfPrinter(const std::string& printer) override;

  // From now on the driver canvas draws into `pdf` (Letter, 600 dpi) instead
  // of a printer; the raw spooler still uses the current printer.
  void SetPdfOutput(const std::filesystem::path& pdf);

  // The current printer's QPrinter, for the standard printer dialog. Choosing
  // another listed printer there makes it the current one.
  QPrinter* DriverPrinter();

 private:
  void FollowDialogChoice();
  int IndexOf(const std::string& name) const;  // -1 when not listed

  std::vector<std::string> names_;
  int current_ = -1;
  QPrinter printer_{QPrinter::HighResolution};
  QtPrinterCanvas canvas_{printer_};
  std::unique_ptr<QPrinter> pdf_printer_;
  std::unique_ptr<QtPrinterCanvas> pdf_canvas_;
};

}  // namespace pm
